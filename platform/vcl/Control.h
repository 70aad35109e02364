#pragma once
// What every control shares: a component name, events as assignable members,
// OnEnter/OnExit, the key pipeline (popup-menu shortcuts, the form's key
// preview, OnKeyDown, OnKeyPress, then the native widget) and alignment.
//
// Widget<QtClass> joins a Qt widget class and Control; each Qt event enters
// the handlers through the application's dispatcher.
#include <functional>
#include <string>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace vcl {

class Form;
class PopupMenu;

using NotifyEvent = std::function<void(QObject* sender)>;
// key: a Qt::Key code; set it to 0 to swallow the key.
using KeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
// key: the typed character (13 Enter, 27 Esc, 8 Backspace, 3/22/24 Ctrl+C/V/X); 0 swallows it.
using KeyPressEvent = std::function<void(QObject* sender, char16_t& key)>;
using MouseEvent = std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

enum class Align { None, Top, Bottom, Left, Right, Client };

class Control {
public:
    explicit Control(QWidget* self) : self_(self) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return self_; }
    std::string name() const;
    void setName(const std::string& name);

    NotifyEvent onEnter, onExit, onClick, onDblClick;
    KeyEvent onKeyDown, onKeyUp;
    KeyPressEvent onKeyPress;
    MouseEvent onMouseDown;

    PopupMenu* popupMenu = nullptr;
    // A number free for the form's own use.
    int tag = 0;

    void setBounds(int x, int y, int width, int height);
    void setAlign(Align align);
    Align align() const { return align_; }
    void setHint(const std::string& hint);
    std::string hint() const;
    // Tab stop: whether Tab and Enter-to-next reach the control.
    virtual void setTabStop(bool on);
    bool focused() const;
    // The form the control sits on (nullptr while it sits on none).
    Form* form() const;

    // Hooks overridden by controls with behaviour of their own; the defaults
    // fire the events.
    virtual void doEnter();
    virtual void doExit();
    virtual void keyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void keyPress(char16_t& key);
    // Runs after the native widget has handled the press.
    virtual void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Entry points for the Qt event overrides (used by Widget<>).
    void qtKeyPress(QKeyEvent* e, const std::function<void(QKeyEvent*)>& native);
    void qtKeyRelease(QKeyEvent* e, const std::function<void(QKeyEvent*)>& native);
    void qtFocusIn(QFocusEvent* e);
    void qtFocusOut(QFocusEvent* e);
    void qtMousePress(QMouseEvent* e, const std::function<void(QMouseEvent*)>& native);
    void qtDoubleClick(QMouseEvent* e, const std::function<void(QMouseEvent*)>& native);
    void qtContextMenu(QContextMenuEvent* e);

private:
    QWidget* self_;
    Align align_ = Align::None;
};

// The character a key event types, as the keyboard conventions count it;
// 0 for keys that type nothing (arrows, function keys, Tab).
char16_t keyChar(const QKeyEvent* e);

// Lays out the children of parent that have an alignment: top and bottom
// strips in creation order, then left and right, the client one fills the rest.
void alignChildren(QWidget* parent);

template <class QtBase>
class Widget : public QtBase, public Control {
public:
    explicit Widget(QWidget* parent = nullptr, const std::string& name = {}) : QtBase(parent), Control(this) {
        if (!name.empty()) setName(name);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        qtKeyPress(e, [this](QKeyEvent* ev) { QtBase::keyPressEvent(ev); });
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        qtKeyRelease(e, [this](QKeyEvent* ev) { QtBase::keyReleaseEvent(ev); });
    }
    void focusInEvent(QFocusEvent* e) override {
        QtBase::focusInEvent(e);
        qtFocusIn(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QtBase::focusOutEvent(e);
        qtFocusOut(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        qtMousePress(e, [this](QMouseEvent* ev) { QtBase::mousePressEvent(ev); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        qtDoubleClick(e, [this](QMouseEvent* ev) { QtBase::mouseDoubleClickEvent(ev); });
    }
    void contextMenuEvent(QContextMenuEvent* e) override { qtContextMenu(e); }
    void resizeEvent(QResizeEvent* e) override {
        QtBase::resizeEvent(e);
        alignChildren(this);
    }
};

}  // namespace vcl
