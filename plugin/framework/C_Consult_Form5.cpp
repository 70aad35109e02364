/*
 * Gives consultation windows their toolbar and lets a click on a grid title reorder the data.
 * CliqueTitulo takes the query behind the clicked column, has ordenarPorColuna rewrite its text
 * and opens it again. The rewriting relies on marker comments in the SQL, so a second click
 * replaces the earlier order instead of adding to it.
 */
#include "plugin/framework/C_Consult_Form5.h"

#include <QApplication>
#include <QStyle>

namespace talmo {

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner) : TF_Single_Form5(owner) {
    setName("F_Consult_Form5");
    setBorderStyle(vcl::BorderStyle::Sizeable, true, true, true);
    B_Sair->setHint("Fechar a janela");

    auto* style = QApplication::style();
    ToolButton1 = ToolBar1->addDivider("ToolButton1", 66, 8);
    B_Localiza = novoBotao(ToolBar1, "B_Localiza", 74, "&Localizar", "Localiza um registro");
    B_Localiza->setGlyph(style->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    b_detalhe = novoBotao(ToolBar1, "b_detalhe", 139, "&Detalhes", "Exibir detalhes do item selecionado");
    b_detalhe->setGlyph(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    b_imprime = novoBotao(ToolBar1, "b_imprime", 204, "&Imprime", "Imprimir os dados da consulta");
    b_imprime->setGlyph(style->standardIcon(QStyle::SP_DialogSaveButton));
    b_grafico = novoBotao(ToolBar1, "b_grafico", 269, "&Gráfico", "Exibir o gráfico da consulta");
    b_grafico->setGlyph(style->standardIcon(QStyle::SP_FileDialogInfoView));
    b_grafico->hide();
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) { setActiveControl(nullptr); }

std::vector<std::string> ordenarPorColuna(std::vector<std::string> lines, const std::string& fieldName) {
    // The last marker wins, so text before it, an earlier marker included, stays untouched.
    std::ptrdiff_t last = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(kClausulaOrderBy) != std::string::npos) last = static_cast<std::ptrdiff_t>(i);
    // "select * from t" ordered by NOME becomes four lines: the query, the WHERE marker, the ORDER
    // BY marker and the order itself. Ordering that by DATA cuts at index 2 and gives four lines
    // again.
    if (last >= 0)
        lines.erase(lines.begin() + last, lines.end());
    else
        lines.emplace_back(kClausulaWhere);
    std::string quoted;
    for (char c : fieldName) {
        // A quote inside the name is doubled, so A"B is written "A""B" and stays one identifier.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    lines.emplace_back(kClausulaOrderBy);
    lines.push_back("ORDER BY \"" + quoted + "\"");
    return lines;
}

void TF_Consult_Form5::CliqueTitulo(vcl::GridColumn& column) {
    vcl::CursorGuard cursor(vcl::Cursor::SQLWait);
    const std::string name = column.fieldName;
    vcl::DBGrid* grid = column.grid;
    db::Query* query = grid ? grid->query() : nullptr;
    if (!query) return;
    query->setSql(ordenarPorColuna(query->sql(), name));
    query->open();
    grid->refresh();
}

}  // namespace talmo
