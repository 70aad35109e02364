/*
 * Gives a top-level Qt window the life cycle of a form: creation, showing, a modal phase, closing
 * and destruction, each with its event handler. A modal showing goes through the application's
 * seam, which brackets it with beginModal() and endModal(); in between, setModalResult() or
 * closeForm() supplies the answer. Closing only hides a form unless onClose asks for something
 * else, and destruction goes through free() or release(), which share destroyed_ so that onDestroy
 * runs once.
 */
#include "vcl/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

namespace vcl {

Form::Form(QWidget* owner) : Widget<QWidget>(owner) {
    // A widget with a parent would otherwise be embedded in it; this flag keeps an owned form a
    // window of its own.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);  // takes the focus only when told to
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
}

Form::~Form() = default;

void Form::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

std::string Form::caption() const { return windowTitle().toStdString(); }

void Form::setClientSize(int width, int height) {
    // A window with a fixed border keeps the size it is given here.
    if (borderStyle_ == BorderStyle::Single || borderStyle_ == BorderStyle::Dialog)
        setFixedSize(width, height);
    else
        resize(width, height);
}

void Form::setBorderStyle(BorderStyle style, bool systemMenu, bool minimize, bool maximize) {
    borderStyle_ = style;
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case BorderStyle::None: flags |= Qt::FramelessWindowHint; break;
    case BorderStyle::Dialog: flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case BorderStyle::Single:
    case BorderStyle::Sizeable: flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    }
    if (style != BorderStyle::None) {
        if (systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minimize) flags |= Qt::WindowMinimizeButtonHint;
        if (maximize) flags |= Qt::WindowMaximizeButtonHint;
    }
    // Qt hides a visible window when its flags change, so a form on screen has to be shown again
    // afterwards.
    setWindowFlags(flags);
    // Fixed styles are locked at the current size, and the others have the limits of an earlier
    // fixed style lifted.
    if (style == BorderStyle::Single || style == BorderStyle::Dialog)
        setFixedSize(size());
    else
        setMinimumSize(0, 0), setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QWidget* Form::activeControl() const {
    QWidget* w = QApplication::focusWidget();
    if (w && w->window() == this) return w == this ? nullptr : w;
    // While another window is active, Qt still remembers which child had the focus here, and that
    // one is reported. The form itself counts as no control.
    if (!isActiveWindow()) {
        QWidget* fw = focusWidget();
        return fw == this ? nullptr : fw;
    }
    return nullptr;
}

void Form::setActiveControl(QWidget* control) {
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The form itself takes the focus; the control that had it leaves now.
    setFocus(Qt::OtherFocusReason);
}

void Form::selectNext(bool forward) { focusNextPrevChild(forward); }

void Form::showForm() {
    if (centred) {
        // Both centres are relative to their own rectangle's origin. An available area of 1920 by
        // 1040 at 0,0 has its centre at 959,519 and a 400 by 300 form at 199,149, so the form
        // moves to 760,370.
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    activateWindow();
    QApplication::setActiveWindow(this);
}

ModalResult Form::showModal() { return application().seam().showModal(*this); }

// The old result is cleared so that it can't answer this showing. The active window is noted
// before showForm() changes it, and modality is set before the window appears because Qt ignores a
// change on a visible one.
void Form::beginModal() {
    modal_ = true;
    modalResult_ = ModalResult::None;
    returnTo_ = QApplication::activeWindow();
    setWindowModality(Qt::ApplicationModal);
    showForm();
}

void Form::endModal() {
    modal_ = false;
    loop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    // The window that opened the modal one gets the keyboard back.
    if (returnTo_ && returnTo_ != this && returnTo_->isVisible()) {
        returnTo_->activateWindow();
        QApplication::setActiveWindow(returnTo_);
    }
    returnTo_ = nullptr;
}

void Form::setModalResult(ModalResult r) {
    modalResult_ = r;
    // None never ends the loop. Without a loop the result is only stored, for whoever runs the
    // modal phase to read.
    if (modal_ && r != ModalResult::None && loop_) loop_->quit();
}

void Form::closeForm() {
    bool canClose = true;
    if (onCloseQuery) onCloseQuery(this, canClose);
    if (!canClose) return;
    CloseAction action = CloseAction::Hide;
    if (onClose) onClose(this, action);
    // With None the form stays open and a modal loop goes on.
    if (action == CloseAction::None) return;
    // A modal form only ends its modal phase here; Free and Minimize are not carried out. A result
    // already set, such as Ok, is kept. With a loop running, hiding is left to endModal().
    if (modal_) {
        if (modalResult_ == ModalResult::None) setModalResult(ModalResult::Cancel);
        if (!loop_) hide();
        return;
    }
    switch (action) {
    case CloseAction::Free: release(); break;
    case CloseAction::Minimize: showMinimized(); break;
    default: hide(); break;
    }
}

void Form::created() {
    if (created_) return;
    created_ = true;
    // As at run time, an error in OnCreate is shown and the form lives on.
    application().dispatch([&] {
        if (onCreate) onCreate(this);
    });
}

// Deletes at once, so the form must come from new and the caller must not touch it afterwards.
void Form::free() {
    if (!destroyed_) {
        destroyed_ = true;
        application().dispatch([&] {
            if (onDestroy) onDestroy(this);
        });
    }
    delete this;
}

// Deletion waits for the event loop, so a form can release itself from its own handlers. onDestroy
// then runs from event().
void Form::release() {
    if (releasing_) return;
    releasing_ = true;
    hide();
    deleteLater();
}

void Form::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and don't count as showing the form.
    if (e->spontaneous()) return;
    application().dispatch([&] {
        if (onShow) onShow(this);
    });
}

void Form::closeEvent(QCloseEvent* e) {
    // The title bar's close button: the ordinary close, decided here.
    e->ignore();
    application().dispatch([&] { closeForm(); });
}

bool Form::event(QEvent* e) {
    // The deletion asked for by deleteLater() arrives here while the form and its children are
    // still whole, so onDestroy can use them; in ~Form() the derived part would already be gone.
    if (e->type() == QEvent::DeferredDelete && !destroyed_) {
        destroyed_ = true;
        application().dispatch([&] {
            if (onDestroy) onDestroy(this);
        });
    }
    return Widget<QWidget>::event(e);
}

}  // namespace vcl
