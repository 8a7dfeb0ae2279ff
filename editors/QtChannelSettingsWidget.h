#pragma once
// The channel editor's page: a "File:" group with "Open" and "Save" buttons
// whose handlers do nothing. The main window builds it; nothing shows it.
#include <QWidget>

class QPushButton;

class QtChannelSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    QtChannelSettingsWidget(QWidget* parent, const char* name);
    void create();

    QPushButton* openButton = nullptr;
    QPushButton* saveButton = nullptr;

public slots:
    void load_event();
    void save_event();
};
