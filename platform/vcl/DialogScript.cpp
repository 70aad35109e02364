/*
 * Stands in for the person at every modal loop: it installs itself as the application's seam and
 * answers from queued answers or callbacks. Each request is recorded or counted before it is
 * answered, except popup menus, which leave a trace only when unanswered. A request without an
 * answer goes through report(), which hands it to one reporter shared by all scripts, or aborts
 * the process when there is none.
 */
#include "vcl/DialogScript.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace vcl {

namespace {
DialogScript::FailureReporter& failureReporter() {
    // Built on first use, so a reporter can be set even while other globals are still being
    // initialised.
    static DialogScript::FailureReporter reporter;
    return reporter;
}
}  // namespace

DialogScript::DialogScript() : previous_(application().installedSeam()) { application().setSeam(this); }

// Scripts may nest, provided they are destroyed in the reverse order of their creation; otherwise
// an earlier seam is put back too soon.
DialogScript::~DialogScript() { application().setSeam(previous_); }

DialogScript::FailureReporter DialogScript::setFailureReporter(FailureReporter reporter) {
    return std::exchange(failureReporter(), std::move(reporter));
}

void DialogScript::report(std::string what) {
    // Recorded first, so the entry is there even if the reporter throws.
    unanswered.push_back(what);
    if (failureReporter()) {
        failureReporter()(what);
        return;
    }
    std::fprintf(stderr, "DialogScript: %s\n", what.c_str());
    std::abort();
}

std::vector<std::string> DialogScript::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

ModalResult DialogScript::showModal(Form& form) {
    const std::string name = form.objectName().toStdString();
    formsShown.push_back(name);
    form.beginModal();
    ModalResult r = ModalResult::None;
    try {
        if (onForm) r = onForm(form);
    } catch (...) {
        // An exception from onForm must not leave the form modal and visible.
        form.endModal();
        throw;
    }
    // If a button set Ok and onForm returned Cancel, the answer is Ok.
    if (form.modalResult() != ModalResult::None) r = form.modalResult();
    if (r == ModalResult::None) {
        report("the modal loop of form " + name +
               (onForm ? " did not end: onForm returned no answer and the form set no modal result"
                       : " was not answered: no onForm"));
        r = ModalResult::Cancel;
    }
    // Stored in the form too, so that code reading its modalResult() sees the same answer as the
    // caller.
    form.setModalResult(r);
    form.endModal();
    return r;
}

ModalResult DialogScript::message(const MessageRequest& request) {
    messages.push_back(request);
    if (!messageAnswers.empty()) {
        const ModalResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    if (onMessage) return onMessage(request);
    if (request.buttons.empty()) return ModalResult::Ok;
    if (request.buttons.size() > 1)
        report("the message \"" + request.text + "\" offers a choice of buttons and nobody chose one");
    return request.buttons.front().first;
}

std::optional<std::string> DialogScript::file(const FileRequest& request) {
    files.push_back(request);
    // Tests the queue and not the value, since a queued std::nullopt is itself an answer.
    if (!fileAnswers.empty()) {
        auto r = fileAnswers.front();
        fileAnswers.pop_front();
        return r;
    }
    if (onFile) return onFile(request);
    report("the file dialog \"" + request.caption + "\" was not answered (queue std::nullopt to cancel it)");
    return std::nullopt;
}

bool DialogScript::print(QPrinter& printer, const PrintRequest& request) {
    ++printDialogs;
    if (onPrint) return onPrint(printer, request);
    report("the print dialog was not answered: no onPrint");
    return false;
}

void DialogScript::progressShown(Progress& progress) {
    ++progressWindows;
    if (onProgress) onProgress(progress);
}

MenuItem* DialogScript::popup(PopupMenu& menu, QPoint) {
    if (onPopup) return onPopup(menu);
    report("the popup menu " + menu.objectName().toStdString() + " was not answered: no onPopup");
    return nullptr;
}

}  // namespace vcl
