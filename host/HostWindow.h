#pragma once
// The ERP main window stand-in: a menu that offers the report, modal and
// modeless, and a status line naming the database, company and language.
#include <QMainWindow>

namespace host {

class PluginLoader;
class HostSession;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(HostSession& session, PluginLoader& plugin);

public slots:
    void showReportModal();
    void showReportModeless();

private:
    HostSession& session_;
    PluginLoader& plugin_;
};

}  // namespace host
