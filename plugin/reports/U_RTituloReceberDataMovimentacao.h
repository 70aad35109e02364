#pragma once
// The report window "Relatório de Títulos a Receber por Data de Movimentação".
#include "vcl/Form.h"

namespace talmo {

class TF_RTituloReceberDataMovimentacao : public vcl::Form {
public:
    explicit TF_RTituloReceberDataMovimentacao(QWidget* owner = nullptr);
};

}  // namespace talmo
