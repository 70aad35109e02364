#pragma once
// What the lookup dialogs build and read alike: the white strip of buttons at
// the top, the case mode of the three radio buttons, the glyphs, and how many
// rows a search found. The SQL text they share is in PesquisaSQL.
//
// Errors: none of its own; database errors of the query reach the caller.
#include <initializer_list>
#include <string>

#include <QIcon>

#include "db/Query.h"
#include "plugin/lookup/PesquisaSQL.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"

namespace talmo {

// Panel_ToolBar (white, 37 px, top) holding ToolBar2 and the bottom line.
struct FaixaPesquisa {
    vcl::Panel* Panel_ToolBar;
    vcl::ToolBar* ToolBar2;
    vcl::Bevel* Bevel_Panel;
};
FaixaPesquisa criaFaixaPesquisa(vcl::Form* form, int largura);

// The toolbar buttons left to right, each as wide as the strip's buttons;
// hidden ones keep their place, as in the strip they were drawn for.
void enfileiraBotoes(vcl::ToolBar* barra, std::initializer_list<vcl::SpeedButton*> botoes);

// "&OK", navy bold, as every lookup dialog has it.
vcl::SpeedButton* criaBotaoOK(vcl::ToolBar* barra);

// The case mode the radio buttons choose ("&Maiúsculas" when neither of the
// other two is checked).
ModoCaixa modoDosBotoes(const vcl::RadioButton* minusculas, const vcl::RadioButton* identico);

// A result column named ROWID, whatever its case.
bool ehRowid(const std::string& nome);

// How many rows an opened query holds, as a search reads it: none, exactly
// one, or several. Leaves the query on its first row.
enum class Achados { Nenhum, Um, Varios };
Achados contaAchados(db::Query& query);

// Glyphs drawn by the running style: the search button's, and check boxes
// checked, unchecked and half-checked for the marking buttons.
QIcon glifoPesquisa();
enum class Marca { Marcada, Desmarcada, Invertida };
QIcon glifoMarca(Marca marca);

}  // namespace talmo
