#include "plugin/reports/U_RTituloReceberDataMovimentacao.h"

namespace talmo {

TF_RTituloReceberDataMovimentacao::TF_RTituloReceberDataMovimentacao(QWidget* owner) : TF_Print_Form5(owner) {
    setName("F_RTituloReceberDataMovimentacao");
    setCaption("Relatório de Títulos a Receber por Data de Movimentação");
    setClientSize(665, 474);
}

}  // namespace talmo
