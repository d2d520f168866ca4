// The port configuration dialog behind CommConfigDialogA ("COM1 Properties").
#pragma once

#include "comm_config_choices.h"

#include <QDialog>

#include <functional>

class QComboBox;

namespace nobrel::platform {

class CommConfigForm : public QDialog {
public:
    CommConfigForm(const QString& portName, const DCB& dcb, QWidget* parent = nullptr);

    PortChoices Choices() const;
    void SetChoices(const PortChoices& choices);
    void RestoreDefaults() { SetChoices(DefaultChoices()); }

    QComboBox* m_pBaud;
    QComboBox* m_pDataBits;
    QComboBox* m_pParity;
    QComboBox* m_pStopBits;
    QComboBox* m_pFlow;
};

// While set, CommConfigDialogA builds the form and calls the handler instead
// of running it; the handler returns QDialog::Accepted or Rejected.
using CommConfigHandler = std::function<int(CommConfigForm&)>;
CommConfigHandler SetCommConfigHandler(CommConfigHandler handler);

} // namespace nobrel::platform
