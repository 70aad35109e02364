#pragma once
// A window. Derived forms build their components as named members in their
// constructor and bind their handlers there; OnCreate runs once the whole
// object exists (created(), called by Application::createForm and makeForm).
#include <memory>
#include <string>

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "vcl/Application.h"
#include "vcl/Control.h"

namespace vcl {

enum class BorderStyle { Single, Sizeable, None, Dialog };
// What closing does with the window: hide it (the default), free it once
// pending messages are handled, minimise it, or nothing.
enum class CloseAction { None, Hide, Free, Minimize };

class Form : public Widget<QWidget> {
public:
    // owner: the hidden application window for application forms, or nullptr.
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    NotifyEvent onCreate, onShow, onDestroy;
    // canClose starts true; a handler may refuse the close.
    std::function<void(QObject* sender, bool& canClose)> onCloseQuery;
    std::function<void(QObject* sender, CloseAction& action)> onClose;
    // The form sees keys before the focused control (OnKeyDown, OnKeyPress).
    bool keyPreview = false;

    void setCaption(const std::string& caption);
    std::string caption() const;
    void setClientSize(int width, int height);
    void setBorderStyle(BorderStyle style, bool systemMenu = true, bool minimize = false, bool maximize = false);
    // Centre on the screen whenever the form is shown.
    bool centred = true;

    // The focused control of the form (also while the form is inactive).
    QWidget* activeControl() const;
    // nullptr: the form takes the focus itself, so the control that had it
    // leaves (its OnExit runs inside, and its errors are handled there).
    void setActiveControl(QWidget* control);
    // Focus to the next (or previous) control in tab order, as Tab does.
    void selectNext(bool forward = true);

    void showForm();  // modeless
    ModalResult showModal();
    bool isModal() const { return modal_; }
    ModalResult modalResult() const { return modalResult_; }
    // A result other than None ends a modal display.
    void setModalResult(ModalResult r);
    // The ordinary close: OnCloseQuery, then OnClose; a modal display ends
    // (Cancel unless a result was set), else the close action applies.
    void closeForm();

    // Runs OnCreate once.
    void created();
    // OnDestroy, then deleted. Prefer this (or release) to delete.
    void free();
    // free() once pending messages are handled.
    void release();

    // For seams: begin and end a modal display without an event loop of its own.
    void beginModal();
    void endModal();
    void setModalLoop(QEventLoop* loop) { loop_ = loop; }

    // Focus bookkeeping for OnEnter/OnExit (see Control.cpp).
    Control* entered = nullptr;
    Control* exiting = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    BorderStyle borderStyle_ = BorderStyle::Sizeable;
    bool created_ = false, destroyed_ = false, modal_ = false, releasing_ = false;
    ModalResult modalResult_ = ModalResult::None;
    QEventLoop* loop_ = nullptr;
    QPointer<QWidget> returnTo_;  // the window active before a modal display
};

struct FormFree {
    void operator()(Form* f) const { f->free(); }
};
template <class T>
using FormPtr = std::unique_ptr<T, FormFree>;

// A form owned by the caller; its OnCreate runs now.
template <class T, class... Args>
FormPtr<T> makeForm(Args&&... args) {
    FormPtr<T> f(new T(std::forward<Args>(args)...));
    f->created();
    return f;
}

}  // namespace vcl
