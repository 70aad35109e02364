#pragma once
// TF_Preview: a report on screen, page by page, with page navigation, the
// page number field, the zoom choice, printing and a status line. One window
// per Preview call, shown modally.
#include "plugin/controls/NumEdit.h"
#include "report/Viewer.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

namespace talmo {

class TF_Preview : public vcl::Form {
public:
    explicit TF_Preview(QWidget* owner = nullptr);

    vcl::ToolBar* ToolBar1 = nullptr;
    vcl::SpeedButton* B_Sair = nullptr;
    vcl::SpeedButton* B_Imprime = nullptr;
    QFrame* ToolButton7 = nullptr;
    vcl::Panel* Panel4 = nullptr;
    vcl::Panel* Panel2 = nullptr;
    vcl::Label* Label2 = nullptr;
    vcl::SpeedButton* SpeedButton3 = nullptr;
    vcl::SpeedButton* SpeedButton4 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    vcl::SpeedButton* SpeedButton5 = nullptr;
    vcl::SpeedButton* SpeedButton6 = nullptr;
    vcl::Panel* Panel3 = nullptr;
    vcl::Label* Label3 = nullptr;
    vcl::ComboBox* AdrockComboBox1 = nullptr;
    report::Viewer* ppViewer1 = nullptr;
    vcl::Panel* Panel1 = nullptr;
    vcl::Label* L_Status = nullptr;
    vcl::PopupMenu* PopupMenu1 = nullptr;
    vcl::MenuItem* Imprime1 = nullptr;
    vcl::MenuItem* N1 = nullptr;
    vcl::MenuItem* Irparapgina1 = nullptr;
    vcl::MenuItem* Zoom1 = nullptr;
    vcl::MenuItem* N3 = nullptr;
    vcl::MenuItem* Sair1 = nullptr;

    // Hands the report to the viewer and shows the window modally; returns
    // when it closes. The caller has set the report's device to the screen.
    void Execute(report::Report& Report);

    void FormShow(QObject* sender);
    void SpeedButton3Click(QObject* sender);
    void SpeedButton4Click(QObject* sender);
    void SpeedButton5Click(QObject* sender);
    void SpeedButton6Click(QObject* sender);
    void NumEdit1Enter(QObject* sender);
    void NumEdit1Exit(QObject* sender);
    void NumEdit1KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange(QObject* sender);
    void ppViewer1StatusChange(QObject* sender);
    void AdrockComboBox1Change(QObject* sender);
    void B_ImprimeClick(QObject* sender);
    void B_SairClick(QObject* sender);
    void Imprime1Click(QObject* sender);
    void Irparapgina1Click(QObject* sender);
    void Zoom1Click(QObject* sender);
    void Sair1Click(QObject* sender);

    // The report has been generated into the viewer since the window was last shown.
    bool executed() const { return Executed; }

protected:
    bool event(QEvent* e) override;

private:
    bool Executed = false;
};

// Sends the report engine's print dialogs through the window framework's
// seam, so they are modal like every other dialog of the library.
void InstalaDialogoImpressao();

}  // namespace talmo
