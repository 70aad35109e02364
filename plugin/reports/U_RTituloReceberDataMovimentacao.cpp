#include "plugin/reports/U_RTituloReceberDataMovimentacao.h"

namespace talmo {

TF_RTituloReceberDataMovimentacao::TF_RTituloReceberDataMovimentacao(QWidget* owner) : vcl::Form(owner) {
    setName("F_RTituloReceberDataMovimentacao");
    setCaption("Relatório de Títulos a Receber por Data de Movimentação");
    setClientSize(665, 474);
    setBorderStyle(vcl::BorderStyle::Single, true, false, false);
}

}  // namespace talmo
