#pragma once
// A seam for tests: installs itself for its lifetime and answers every modal
// loop without waiting. It records what was shown (messages, forms, files,
// print dialogs) and counts beeps.
//
//   vcl::DialogScript script;
//   script.onForm = [](vcl::Form& f) { QTest::keyClick(...); return vcl::ModalResult::None; };
//   script.messageAnswers.push_back(vcl::ModalResult::Yes);
//
// A form shown modally is made visible and active, then onForm runs with it
// (it may type, click, open further dialogs); the form's own modal result
// wins when set, else onForm's answer, else Cancel. A message takes the next
// queued answer, else onMessage's, else its first button.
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
    // Files: nullopt = cancelled (the default).
    std::function<std::optional<std::string>(const FileRequest&)> onFile;
    std::deque<std::optional<std::string>> fileAnswers;
    std::function<bool(QPrinter&, const PrintRequest&)> onPrint;  // default: accepted
    std::function<MenuItem*(PopupMenu&)> onPopup;                 // default: nothing chosen
    // A progress window appeared; the work goes on unless this cancels it.
    std::function<void(Progress&)> onProgress;

    std::vector<MessageRequest> messages;
    std::vector<std::string> formsShown;  // object names, in order
    std::vector<FileRequest> files;
    int printDialogs = 0;
    int beeps = 0;
    int progressWindows = 0;

    // The texts of the messages shown, in order.
    std::vector<std::string> messageTexts() const;

    ModalResult showModal(Form& form) override;
    ModalResult message(const MessageRequest& request) override;
    std::optional<std::string> file(const FileRequest& request) override;
    bool print(QPrinter& printer, const PrintRequest& request) override;
    MenuItem* popup(PopupMenu& menu, QPoint globalPos) override;
    void beep() override { ++beeps; }
    void progressShown(Progress& progress) override;

private:
    Seam* previous_;
};

}  // namespace vcl
