#pragma once
// A seam for tests: installs itself for its lifetime and answers every modal
// loop without waiting. It records what was shown (messages, forms, files,
// print dialogs) and counts beeps.
//
//   vcl::DialogScript script;
//   script.onForm = [](vcl::Form& f) { QTest::keyClick(...); return vcl::ModalResult::None; };
//   script.messageAnswers.push_back(vcl::ModalResult::Yes);
//
// Contract: every loop that waits for a person must be answered by the test.
// A loop nobody answered is reported as a failure of the running test (see
// setFailureReporter) and then ends as a cancel, so the code under test
// unwinds as usual. A test that presses a key and relies on the key to close
// a window therefore fails when the key does nothing.
//
// - Forms: the form is made visible and active, then onForm runs with it (it
//   may type, click, open further dialogs). The form's own modal result wins
//   when it set one (a button, a key, closeForm()). Otherwise onForm's answer
//   ends the loop, as a person closing the window would. onForm returning
//   ModalResult::None means "the form must have ended itself": if it did not,
//   or there is no onForm, the loop is unanswered.
// - Messages: the next queued answer, else onMessage's. A message with a
//   single button is answered by that button; one with a choice of buttons
//   and no answer is unanswered.
// - Files: the next queued answer (std::nullopt = cancelled), else onFile's;
//   none is unanswered.
// - Print dialogs: onPrint's answer; no onPrint is unanswered.
// - Popup menus: onPopup's choice (nullptr = dismissed); no onPopup is
//   unanswered.
// - Progress windows wait for nobody (the work goes on); onProgress may
//   cancel the work.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Application.h"

namespace vcl {

class DialogScript : public Seam {
public:
    DialogScript();
    ~DialogScript() override;

    std::function<ModalResult(Form&)> onForm;
    std::function<ModalResult(const MessageRequest&)> onMessage;
    std::deque<ModalResult> messageAnswers;
    // Files: nullopt = cancelled.
    std::function<std::optional<std::string>(const FileRequest&)> onFile;
    std::deque<std::optional<std::string>> fileAnswers;
    std::function<bool(QPrinter&, const PrintRequest&)> onPrint;  // true = accepted
    std::function<MenuItem*(PopupMenu&)> onPopup;                 // nullptr = dismissed
    // A progress window appeared; the work goes on unless this cancels it.
    std::function<void(Progress&)> onProgress;

    std::vector<MessageRequest> messages;
    std::vector<std::string> formsShown;  // object names, in order
    std::vector<FileRequest> files;
    int printDialogs = 0;
    int beeps = 0;
    int progressWindows = 0;
    // The loops nobody answered, in order (each already reported).
    std::vector<std::string> unanswered;

    // The texts of the messages shown, in order.
    std::vector<std::string> messageTexts() const;

    ModalResult showModal(Form& form) override;
    ModalResult message(const MessageRequest& request) override;
    std::optional<std::string> file(const FileRequest& request) override;
    bool print(QPrinter& printer, const PrintRequest& request) override;
    MenuItem* popup(PopupMenu& menu, QPoint globalPos) override;
    void beep() override { ++beeps; }
    void progressShown(Progress& progress) override;

    // Where an unanswered loop is reported. Test executables made by
    // erp_add_test(... QT) report it as a GoogleTest failure of the running
    // test (tests/support/DialogScriptFailures.cpp). With no reporter the
    // message goes to stderr and the process aborts: nothing goes on as if a
    // person had answered. Returns the reporter it replaces.
    using FailureReporter = std::function<void(const std::string& what)>;
    static FailureReporter setFailureReporter(FailureReporter reporter);

private:
    void report(std::string what);
    Seam* previous_;
};

}  // namespace vcl
