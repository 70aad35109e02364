// The masked date field takes whatever is typed or pasted: any text gives a
// date or none, never a crash; a date it gives is a real day, and written
// back into the field it reads as the same day.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "vcl/Controls.h"

namespace {
vcl::DateEdit& field() {
    static int argc = 1;
    static char name[] = "fuzz_date_edit";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    static vcl::DateEdit* edit = new vcl::DateEdit(nullptr, "edtData");
    (void)app;
    return *edit;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::DateEdit& edit = field();
    edit.setText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    const auto d = edit.date();
    if (!d) return 0;
    const db::CivilDateTime c = d->civil();
    if (!db::isValidCivilDate(c.year, c.month, c.day) || d->hasTime()) __builtin_trap();
    edit.setDate(d);
    const auto again = edit.date();
    if (!again || again->days() != d->days()) __builtin_trap();
    return 0;
}
