#pragma once
// Popup menus. A menu attached to a control (or to the form) answers its
// items' shortcuts while the focus is in that control or any control inside
// it: the form's menu therefore works from every control of the window.
#include <string>
#include <vector>

#include <QKeySequence>
#include <QObject>

#include "vcl/Control.h"

namespace vcl {

class MenuItem : public QObject {
public:
    MenuItem(QObject* parent, const std::string& name, const std::string& caption, QKeySequence shortcut = {});

    std::string name() const { return objectName().toStdString(); }
    std::string caption;  // "-" makes a separator
    QKeySequence shortcut;
    bool enabled = true;
    bool visible = true;
    NotifyEvent onClick;

    bool isSeparator() const { return caption == "-"; }
    // Runs OnClick (from code: errors reach the caller).
    void click();
};

class PopupMenu : public QObject {
public:
    explicit PopupMenu(QObject* parent, const std::string& name = {});

    MenuItem* addItem(const std::string& name, const std::string& caption, QKeySequence shortcut = {}, NotifyEvent onClick = {});
    MenuItem* addSeparator(const std::string& name = {});
    const std::vector<MenuItem*>& items() const { return items_; }

    // The enabled item whose shortcut is this key, or nullptr.
    MenuItem* findShortcut(QKeyCombination key) const;
    // Shows the menu at a screen position (through the seam).
    void popup(QPoint globalPos);

private:
    std::vector<MenuItem*> items_;
};

}  // namespace vcl
