#include "vcl/Control.h"

#include <QApplication>

#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace vcl {

std::string Control::name() const { return self_->objectName().toStdString(); }

void Control::setName(const std::string& name) { self_->setObjectName(QString::fromStdString(name)); }

void Control::setBounds(int x, int y, int width, int height) {
    self_->setGeometry(x, y, width, height);
    // On a toolbar the x is a place in the order; the bar decides the rest.
    if (auto* bar = dynamic_cast<ToolBar*>(self_->parentWidget())) bar->place(self_, x);
}

void Control::setAlign(Align align) {
    align_ = align;
    if (self_->parentWidget()) alignChildren(self_->parentWidget());
}

void Control::setHint(const std::string& hint) { self_->setToolTip(QString::fromStdString(hint)); }

std::string Control::hint() const { return self_->toolTip().toStdString(); }

void Control::setTabStop(bool on) {
    if (self_->focusPolicy() == Qt::NoFocus) return;
    self_->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}


bool Control::focused() const { return QApplication::focusWidget() == self_; }

Form* Control::form() const {
    for (QWidget* w = self_; w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<Form*>(w)) return f;
        if (w->isWindow()) break;
    }
    return nullptr;
}

void Control::doEnter() {
    if (onEnter) onEnter(self_);
}

void Control::doExit() {
    if (onExit) onExit(self_);
}

void Control::keyDown(int& key, Qt::KeyboardModifiers shift) {
    if (onKeyDown) onKeyDown(self_, key, shift);
}

void Control::keyPress(char16_t& key) {
    if (onKeyPress) onKeyPress(self_, key);
}

void Control::mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (onMouseDown) onMouseDown(self_, button, shift, x, y);
}

char16_t keyChar(const QKeyEvent* e) {
    const int key = e->key();
    const auto mods = e->modifiers();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    default: break;
    }
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char16_t>(key - Qt::Key_A + 1);
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return 0;
    const QString text = e->text();
    if (text.isEmpty() || text[0] < QChar(32) || text[0] == QChar(127)) return 0;
    return text[0].unicode();
}

namespace {

// The popup menus of the control and of every container up to the form get
// the first look at a key, so that a menu's shortcut works from any control
// inside the menu's owner.
bool runShortcut(QWidget* from, QKeyEvent* e) {
    const QKeyCombination key = e->keyCombination();
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* c = dynamic_cast<Control*>(w); c && c->popupMenu) {
            if (MenuItem* item = c->popupMenu->findShortcut(key)) {
                item->click();
                return true;
            }
        }
        if (w->isWindow()) break;
    }
    return false;
}

}  // namespace

void Control::qtKeyPress(QKeyEvent* e, const std::function<void(QKeyEvent*)>& native) {
    e->accept();
    application().dispatch([&] {
        if (runShortcut(self_, e)) return;
        Form* f = form();
        const bool preview = f && f->keyPreview && f != self_;

        int key = e->key();
        if (preview) f->Control::keyDown(key, e->modifiers());
        if (key == 0) return;
        keyDown(key, e->modifiers());
        if (key == 0) return;

        const char16_t original = keyChar(e);
        char16_t ch = original;
        if (ch != 0) {
            if (preview) f->Control::keyPress(ch);
            if (ch == 0) return;
            keyPress(ch);
            if (ch == 0) return;
        }
        if (ch == original) {
            native(e);
        } else {
            // A handler replaced the character (the decimal key typing the
            // locale's separator): the native widget gets the new one.
            QKeyEvent changed(QEvent::KeyPress, 0, e->modifiers() & ~Qt::ControlModifier, QString(QChar(ch)));
            native(&changed);
        }
    });
    // Whatever the native widget thought, the key ends here: an edit that
    // ignores Enter must not hand it to the form a second time.
    e->accept();
}

void Control::qtKeyRelease(QKeyEvent* e, const std::function<void(QKeyEvent*)>& native) {
    application().dispatch([&] {
        Form* f = form();
        int key = e->key();
        if (f && f->keyPreview && f != self_ && f->onKeyUp) f->onKeyUp(f, key, e->modifiers());
        if (key != 0 && onKeyUp) onKeyUp(self_, key, e->modifiers());
        native(e);
    });
    e->accept();
}

// OnEnter and OnExit follow the form's own idea of the active control, not
// every Qt focus event: switching to another window (a message box) is no
// exit, and a control whose OnExit takes the focus back never left.
void Control::qtFocusIn(QFocusEvent* e) {
    Form* f = form();
    if (!f || f == self_) return;
    if (f->entered == this) return;
    if (f->exiting == this) return;  // taken back by its own OnExit
    f->entered = this;
    application().dispatch([&] { doEnter(); });
}

void Control::qtFocusOut(QFocusEvent* e) {
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    Form* f = form();
    if (!f || f->entered != this) return;
    f->entered = nullptr;
    Control* outer = f->exiting;
    f->exiting = this;
    application().dispatch([&] { doExit(); });
    f->exiting = outer;
    if (QApplication::focusWidget() == self_) f->entered = this;
}

void Control::qtMousePress(QMouseEvent* e, const std::function<void(QMouseEvent*)>& native) {
    application().dispatch([&] {
        native(e);
        const QPoint p = e->position().toPoint();
        mouseDown(e->button(), e->modifiers(), p.x(), p.y());
    });
}

void Control::qtDoubleClick(QMouseEvent* e, const std::function<void(QMouseEvent*)>& native) {
    application().dispatch([&] {
        native(e);
        if (onDblClick) onDblClick(self_);
    });
}

void Control::qtContextMenu(QContextMenuEvent* e) {
    for (QWidget* w = self_; w; w = w->parentWidget()) {
        if (auto* c = dynamic_cast<Control*>(w); c && c->popupMenu) {
            e->accept();
            application().dispatch([&] { c->popupMenu->popup(e->globalPos()); });
            return;
        }
        if (w->isWindow()) break;
    }
    e->ignore();
}

void alignChildren(QWidget* parent) {
    QRect rest = parent->contentsRect();
    QWidget* client = nullptr;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        auto* c = dynamic_cast<Control*>(o);
        if (!w || !c || w->isWindow() || w->isHidden()) continue;
        switch (c->align()) {
        case Align::Top:
            w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
            rest.setTop(rest.top() + w->height());
            break;
        case Align::Bottom:
            w->setGeometry(rest.left(), rest.bottom() - w->height() + 1, rest.width(), w->height());
            rest.setBottom(rest.bottom() - w->height());
            break;
        case Align::Left:
            w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
            rest.setLeft(rest.left() + w->width());
            break;
        case Align::Right:
            w->setGeometry(rest.right() - w->width() + 1, rest.top(), w->width(), rest.height());
            rest.setRight(rest.right() - w->width());
            break;
        case Align::Client: client = w; break;
        case Align::None: break;
        }
    }
    if (client) client->setGeometry(rest);
}

}  // namespace vcl
