#include "plugin/lookup/C_PesquisaGlobal5.h"

#include <QString>

#include "plugin/lookup/ComponentesPesquisa.h"
#include "vcl/Application.h"

namespace talmo {
namespace {

// The grid follows the query whatever the step that changed it did.
struct SincronizaGrade {
    vcl::DBGrid* grade;
    ~SincronizaGrade() { grade->refresh(); }
};

}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setCaption("Pesquisa ");
    setClientSize(540, 438);
    centred = true;

    const FaixaPesquisa faixa = criaFaixaPesquisa(this, 540);
    Panel_ToolBar = faixa.Panel_ToolBar;
    ToolBar2 = faixa.ToolBar2;
    Bevel_Panel = faixa.Bevel_Panel;
    B_OK = criaBotaoOK(ToolBar2);
    B_Cancela = new vcl::SpeedButton(ToolBar2, "B_Cancela", "&Cancela");
    B_Localiza = new vcl::SpeedButton(ToolBar2, "B_Localiza", "&Localizar");
    B_Localiza->setHint("Localiza um registro");
    B_Localiza->setEnabled(false);
    B_Tabela = new vcl::SpeedButton(ToolBar2, "B_Tabela", "&Tabela");
    B_Tabela->setVisible(false);
    enfileiraBotoes(ToolBar2, {B_OK, B_Cancela, B_Localiza, B_Tabela});

    Panel1 = new vcl::Panel(this, "Panel1");
    Panel1->setBounds(0, 37, 540, 54);
    Panel1->setAlign(vcl::Align::Top);
    ComboBox1 = new vcl::ComboBox(Panel1, "ComboBox1");
    ComboBox1->setBounds(8, 4, 150, 21);
    ComboBox2 = new vcl::ComboBox(Panel1, "ComboBox2");
    ComboBox2->setBounds(162, 4, 96, 21);
    ComboBox2->setItems(kOperadoresPesquisa);
    Word_Search = new vcl::Edit(Panel1, "Word_Search");
    Word_Search->setBounds(8, 28, 250, 21);
    RadioMaiuscula = new vcl::RadioButton(Panel1, "RadioMaiuscula", "&Maiúsculas");
    RadioMaiuscula->setBounds(290, 2, 110, 17);
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new vcl::RadioButton(Panel1, "RadioMinuscula", "Mi&núsculas");
    RadioMinuscula->setBounds(290, 18, 110, 17);
    RadioIdentico = new vcl::RadioButton(Panel1, "RadioIdentico", "&Idêntico");
    RadioIdentico->setBounds(290, 34, 110, 17);

    DBGrid1 = new vcl::DBGrid(this, "DBGrid1");
    DBGrid1->setAlign(vcl::Align::Client);
    DBGrid1->setTitlesBold(true);
    DBGrid1->setTitleHotTrack(true);
    DBGrid1->setQuery(&Query);

    PopupMenu1 = new vcl::PopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->addItem("Pesquisar1", "&Localizar", QKeySequence(Qt::Key_F3),
                                     [this](QObject* s) { Pesquisar1Click(s); });
    PopupMenu1->addSeparator("N1");
    OK1 = PopupMenu1->addItem("OK1", "OK", QKeySequence(Qt::Key_Return), [this](QObject* s) { OK1Click(s); });
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", QKeySequence(Qt::Key_Escape),
                                   [this](QObject* s) { Cancela1Click(s); });
    PopupMenu2 = new vcl::PopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->addItem("Localizar1", "Localizar", QKeySequence(Qt::Key_Return),
                                     [this](QObject* s) { Localizar1Click(s); });
    popupMenu = PopupMenu1;
    DBGrid1->popupMenu = PopupMenu1;
    Word_Search->popupMenu = PopupMenu2;

    onShow = [this](QObject* s) { FormShow(s); };
    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    DBGrid1->onTitleClick = [this](vcl::GridColumn& c) { DBGrid1TitleClick(c); };
    Word_Search->onChange = [this](QObject* s) { Word_SearchChange(s); };
    Word_Search->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { Word_SearchKeyDown(s, k, m); };
    Query.afterOpen = [this](db::Query& q) { QueryAfterOpen(q); };

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, DBGrid1);
}

db::Value TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const std::string& OrderField) {
    struct FechaAoSair {
        TF_PesquisaGlobal5* f;
        ~FechaAoSair() {
            f->Query.close();
            f->DBGrid1->refresh();
        }
    } fecha{this};

    Query.close();
    Query.clearSql();
    Query.setSql(MontaConsulta(SQL, OrderField));
    Query.open();
    DBGrid1->refresh();

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->enabled = true;
        std::vector<std::string> nomes;
        int rowid = -1;
        for (int i = 0; i < Query.fieldCount(); ++i) {
            nomes.push_back(Query.field(i).fieldName());
            if (ehRowid(nomes.back())) rowid = i;
        }
        // The chosen column stays the one the caller named once ROWID leaves
        // the list; naming ROWID itself chooses none.
        int escolhida = DefaultField - 1;
        if (escolhida < 0 || escolhida >= static_cast<int>(nomes.size())) escolhida = -1;
        if (rowid >= 0) {
            nomes.erase(nomes.begin() + rowid);
            if (escolhida == rowid)
                escolhida = -1;
            else if (escolhida > rowid)
                --escolhida;
        }
        ComboBox1->setItems(nomes);
        ComboBox1->setItemIndex(escolhida);
        const int operador = DefaultOperator - 1;
        ComboBox2->setItemIndex(operador >= 0 && operador < ComboBox2->count() ? operador : -1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->enabled = false;
        Tag = 0;
    }
    vcl::alignChildren(this);

    db::Value resultado;
    if (showModal() == vcl::ModalResult::Ok && Query.active() && !Query.isEmpty())
        resultado = Query.field(ResultField - 1).value();
    return resultado;
}

ModoCaixa TF_PesquisaGlobal5::modoCaixa() const { return modoDosBotoes(RadioMinuscula, RadioIdentico); }

void TF_PesquisaGlobal5::reabre(std::vector<std::string> linhas) {
    SincronizaGrade sincroniza{DBGrid1};
    vcl::CursorGuard ampulheta(vcl::Cursor::HourGlass);
    Query.setSql(std::move(linhas));  // closes the query first
    Query.open();
}

void TF_PesquisaGlobal5::FormShow(QObject*) {
    if (Tag == 1) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal5::B_OKClick(QObject*) { setModalResult(vcl::ModalResult::Ok); }

void TF_PesquisaGlobal5::B_CancelaClick(QObject*) { setModalResult(vcl::ModalResult::Cancel); }

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    // A call whose default column was ROWID (or out of range) leaves nothing
    // to search by until the user picks a column.
    if (ComboBox1->itemIndex() < 0 || ComboBox2->itemIndex() < 0) return;
    std::vector<std::string> linhas = Query.sql();
    AplicaFiltro(linhas, LinhaFiltro(ComboBox1->textValue(), ComboBox2->textValue(), Word_Search->textValue(),
                                     modoCaixa()));
    reabre(std::move(linhas));
    switch (contaAchados(Query)) {
    case Achados::Nenhum: break;
    case Achados::Um:
        DBGrid1->refresh();
        B_OK->click();
        break;
    case Achados::Varios:
        // The user chooses among them, from the first.
        DBGrid1->refresh();
        vcl::abortSilently();
    }
}

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal5::DBGrid1TitleClick(vcl::GridColumn& Column) {
    std::vector<std::string> linhas = Query.sql();
    AplicaOrdem(linhas, Column.fieldName);
    reabre(std::move(linhas));
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) B_Localiza->click();
}

void TF_PesquisaGlobal5::Localizar1Click(QObject*) {
    B_Localiza->click();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal5::Pesquisar1Click(QObject*) { B_Localiza->click(); }

void TF_PesquisaGlobal5::OK1Click(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal5::Cancela1Click(QObject*) { B_Cancela->click(); }

void TF_PesquisaGlobal5::QueryAfterOpen(db::Query&) {
    DBGrid1->refresh();
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        if (ehRowid(DBGrid1->column(i).fieldName)) DBGrid1->setColumnVisible(i, false);
}

}  // namespace talmo
