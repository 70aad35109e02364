#include "vcl/DialogScript.h"

#include "vcl/Form.h"

namespace vcl {

DialogScript::DialogScript() : previous_(application().installedSeam()) { application().setSeam(this); }

DialogScript::~DialogScript() { application().setSeam(previous_); }

std::vector<std::string> DialogScript::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

ModalResult DialogScript::showModal(Form& form) {
    formsShown.push_back(form.objectName().toStdString());
    form.beginModal();
    ModalResult r = ModalResult::None;
    try {
        if (onForm) r = onForm(form);
    } catch (...) {
        form.endModal();
        throw;
    }
    if (form.modalResult() != ModalResult::None) r = form.modalResult();
    if (r == ModalResult::None) r = ModalResult::Cancel;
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
    return request.buttons.empty() ? ModalResult::Ok : request.buttons.front().first;
}

std::optional<std::string> DialogScript::file(const FileRequest& request) {
    files.push_back(request);
    if (!fileAnswers.empty()) {
        auto r = fileAnswers.front();
        fileAnswers.pop_front();
        return r;
    }
    if (onFile) return onFile(request);
    return std::nullopt;
}

bool DialogScript::print(QPrinter& printer, const PrintRequest& request) {
    ++printDialogs;
    return onPrint ? onPrint(printer, request) : true;
}

void DialogScript::progressShown(Progress& progress) {
    ++progressWindows;
    if (onProgress) onProgress(progress);
}

MenuItem* DialogScript::popup(PopupMenu& menu, QPoint) { return onPopup ? onPopup(menu) : nullptr; }

}  // namespace vcl
