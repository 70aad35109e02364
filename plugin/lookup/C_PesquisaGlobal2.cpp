#include "plugin/lookup/C_PesquisaGlobal2.h"

#include "plugin/lookup/ComponentesPesquisa.h"
#include "vcl/Application.h"

namespace talmo {

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setCaption("Pesquisa ");
    setClientSize(705, 440);
    centred = true;
    keyPreview = true;

    const FaixaPesquisa faixa = criaFaixaPesquisa(this, 705);
    Panel_ToolBar = faixa.Panel_ToolBar;
    ToolBar2 = faixa.ToolBar2;
    Bevel_Panel = faixa.Bevel_Panel;
    B_OK = criaBotaoOK(ToolBar2);
    B_Cancela = new vcl::SpeedButton(ToolBar2, "B_Cancela", "&Cancela");
    B_Tabela = new vcl::SpeedButton(ToolBar2, "B_Tabela", "&Tabela");
    B_Tabela->setVisible(false);
    enfileiraBotoes(ToolBar2, {B_OK, B_Cancela, B_Tabela});

    Panel1 = new vcl::Panel(this, "Panel1");
    Panel1->setBounds(0, 37, 705, 51);
    Panel1->setAlign(vcl::Align::Top);
    ComboBox1 = new vcl::ComboBox(Panel1, "ComboBox1");
    ComboBox1->setBounds(8, 4, 160, 21);
    ComboBox2 = new vcl::ComboBox(Panel1, "ComboBox2");
    ComboBox2->setBounds(172, 4, 100, 21);
    vcl::setFontStyle(ComboBox2, "MS Sans Serif", 8, true);
    ComboBox2->setItems(kOperadoresPesquisa2);
    Word_Search = new vcl::Edit(Panel1, "Word_Search");
    Word_Search->setBounds(276, 4, 300, 21);
    B_Pesquisa = new vcl::SpeedButton(Panel1, "B_Pesquisa", "&Pesquisar");
    B_Pesquisa->setGlyph(glifoPesquisa());
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->setBounds(582, 2, 100, 25);
    RadioMaiuscula = new vcl::RadioButton(Panel1, "RadioMaiuscula", "&Maiúsculas");
    RadioMaiuscula->setBounds(8, 30, 100, 17);
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new vcl::RadioButton(Panel1, "RadioMinuscula", "Mi&núsculas");
    RadioMinuscula->setBounds(112, 30, 100, 17);
    RadioIdentico = new vcl::RadioButton(Panel1, "RadioIdentico", "&Idêntico");
    RadioIdentico->setBounds(216, 30, 100, 17);

    DBGrid1 = new vcl::DBGrid(this, "DBGrid1");
    DBGrid1->setAlign(vcl::Align::Client);
    DBGrid1->setTitlesBold(true);
    DBGrid1->setTitleHotTrack(true);
    DBGrid1->setQuery(&Query);

    PopupMenu1 = new vcl::PopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->addItem("Pesquisar1", "&Pesquisar", QKeySequence(Qt::Key_F3),
                                     [this](QObject* s) { Pesquisar1Click(s); });
    PopupMenu1->addSeparator("N1");
    OK1 = PopupMenu1->addItem("OK1", "OK", QKeySequence(Qt::Key_Return), [this](QObject* s) { OK1Click(s); });
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", QKeySequence(Qt::Key_Escape),
                                   [this](QObject* s) { Cancela1Click(s); });
    PopupMenu2 = new vcl::PopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->addItem("Localizar1", "&Localizar", QKeySequence(Qt::Key_Return),
                                     [this](QObject* s) { Localizar1Click(s); });
    popupMenu = PopupMenu1;
    DBGrid1->popupMenu = PopupMenu1;
    Panel1->popupMenu = PopupMenu2;

    onShow = [this](QObject* s) { FormShow(s); };
    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    B_Pesquisa->onClick = [this](QObject* s) { B_PesquisaClick(s); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    DBGrid1->onTitleClick = [this](vcl::GridColumn& c) { DBGrid1TitleClick(c); };
    DBGrid1->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBGrid1KeyDown(s, k, m); };
    Word_Search->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { Word_SearchKeyDown(s, k, m); };

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, DBGrid1);
}

db::Value TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style) {
    struct FechaAoSair {
        TF_PesquisaGlobal2* f;
        ~FechaAoSair() {
            f->Query.close();
            f->DBGrid1->refresh();
        }
    } fecha{this};

    Query.close();
    Query.clearSql();
    Query.setSql(MontaConsulta(SQL, {}));
    Query.open();
    DBGrid1->refresh();

    // A single-style call hides the search; the next word-search call must
    // bring it back, or the shared instance would lose it for good.
    const bool palavra = Style == pgWordSearch;
    B_Pesquisa->setVisible(palavra);
    Panel1->setVisible(palavra);
    Pesquisar1->enabled = palavra;
    if (palavra) {
        std::vector<std::string> nomes;
        for (int i = 0; i < Query.fieldCount(); ++i) nomes.push_back(Query.field(i).fieldName());
        ComboBox1->setItems(nomes);
        const int campo = DefaultField - 1;
        ComboBox1->setItemIndex(campo >= 0 && campo < ComboBox1->count() ? campo : -1);
        const int operador = DefaultOperator - 1;
        ComboBox2->setItemIndex(operador >= 0 && operador < ComboBox2->count() ? operador : -1);
    }
    vcl::alignChildren(this);

    db::Value resultado;
    if (showModal() == vcl::ModalResult::Ok && Query.active() && !Query.isEmpty())
        resultado = Query.field(ResultField - 1).value();
    return resultado;
}

void TF_PesquisaGlobal2::reabre(std::vector<std::string> linhas) {
    struct Sincroniza {
        vcl::DBGrid* grade;
        ~Sincroniza() { grade->refresh(); }
    } sincroniza{DBGrid1};
    vcl::CursorGuard ampulheta(vcl::Cursor::HourGlass);
    Query.setSql(std::move(linhas));  // closes the query first
    Query.open();
}

void TF_PesquisaGlobal2::FormShow(QObject*) {
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal2::B_OKClick(QObject*) { setModalResult(vcl::ModalResult::Ok); }

void TF_PesquisaGlobal2::B_CancelaClick(QObject*) { setModalResult(vcl::ModalResult::Cancel); }

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) {
    // Nothing to search by until a column and an operator are chosen.
    if (ComboBox1->itemIndex() < 0 || ComboBox2->itemIndex() < 0) return;
    std::vector<std::string> linhas = Query.sql();
    AplicaFiltro(linhas, LinhaFiltro(ComboBox1->textValue(), ComboBox2->textValue(), Word_Search->textValue(),
                                     modoDosBotoes(RadioMinuscula, RadioIdentico)));
    reabre(std::move(linhas));
}

void TF_PesquisaGlobal2::DBGrid1DblClick(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal2::DBGrid1TitleClick(vcl::GridColumn& Column) {
    std::vector<std::string> linhas = Query.sql();
    AplicaOrdem(linhas, Column.fieldName);
    reabre(std::move(linhas));
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) B_OK->click();
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) B_Pesquisa->click();
}

void TF_PesquisaGlobal2::Localizar1Click(QObject*) {
    B_Pesquisa->click();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal2::Pesquisar1Click(QObject*) { B_Pesquisa->click(); }

void TF_PesquisaGlobal2::OK1Click(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal2::Cancela1Click(QObject*) { B_Cancela->click(); }

}  // namespace talmo
