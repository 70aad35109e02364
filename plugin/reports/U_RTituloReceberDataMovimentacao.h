#pragma once
// The report window "Relatório de Títulos a Receber por Data de Movimentação".
#include "plugin/framework/C_Print_Form5.h"

namespace talmo {

class TF_RTituloReceberDataMovimentacao : public TF_Print_Form5 {
public:
    explicit TF_RTituloReceberDataMovimentacao(QWidget* owner = nullptr);
};

}  // namespace talmo
