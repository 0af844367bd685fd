#pragma once
// The settings window: on five tabs the map and cache options the map window reads ("карта"),
// the editor of the points database with the backup and restore of all data ("база данных"),
// the named action checklists ("алгоритм"), the interface style ("Интерфейс") and the support
// links ("общие"). It keeps nothing between openings: everything is read from the files and the
// points database when it is made. The map window is reached only through `maps()`.
// seting.cpp holds the window and its tabs' frame; each tab's controls and handlers are in
// seting_<tab>.cpp (map, db, interface, general); the checklists are TAlgorithmEditor's.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class TAlgorithmEditor;

class Tsettings : public QWidget
{
    Q_OBJECT
public:
    explicit Tsettings(QWidget *AOwner = nullptr);
    ~Tsettings() override;

    // Opens a link with the system's default handler; false when it could not be handed over.
    // Tests put their own in place.
    static std::function<bool(const QUrl &)> OpenUrl;
    // Loads the interface style of a position (1 … 10) and makes it the application's style;
    // false when it could not be loaded. Tests put a failing one in place.
    static std::function<bool(int)> LoadStyle;

    // The mail link of "Написать в поддержку": subject and body percent-encoded (UTF-8), the body
    // ending in two CR LF line breaks.
    static QString SupportMailLink();

    // "map_settings.ini" in the documents folder.
    static QString SettingsFile();

    // Map settings: the map tab's controls from the file, and back into it (the other keys stay).
    // Save returns false with the Russian reason when the file cannot be written.
    void LoadMapSettings();
    bool SaveMapSettings(QString *AError = nullptr);

    // Points editor
    void FillPointsGrid();
    void ResetPointInputs();
    void btnSavePointClick();
    void btnCancelEditClick();
    void StringGridPointsDblClick(int ARow);
    void btnDeletePointClick();
    void btnShowOnMapClick();
    // Backup and restore of all data through the map window
    void btnExportClick();
    void btnImportClick();
    // Map tab
    void BtnApplyClick();
    void btnClearCacheClick();
    void UpdateCacheLabels();
    // Interface tab
    void btnApplyStyleClick();
    // General tab
    void btnSupportClick();
    void btnTelegramClick();
    void closeClick();

    // Controls, by tab.
    QTabWidget *tbc1 = nullptr;
    QWidget *all = nullptr;
    QWidget *db = nullptr;
    QWidget *map = nullptr;
    QWidget *algoritm = nullptr;
    QWidget *tabInterface = nullptr;
    // the scroll box of each tab, in tab order
    QList<QScrollArea *> FScrollBoxes;

    // map tab
    QComboBox *cmbMapSource = nullptr;
    QComboBox *cmbCacheMode = nullptr;
    QSlider *trkMemCache = nullptr;
    QLabel *lblMemCache = nullptr;
    QSlider *trkDiskCache = nullptr;
    QLabel *lblDiskCache = nullptr;
    QCheckBox *chkUseCache = nullptr;
    QPushButton *btnClearCache = nullptr;
    QComboBox *cmbCoordFormat = nullptr;
    QComboBox *cmbCoordSystem = nullptr;
    QLabel *lblExactSK42 = nullptr;
    QCheckBox *chkExactSK42 = nullptr;
    QPushButton *BtnApply = nullptr;

    // database tab
    QWidget *PanelInput = nullptr;
    QComboBox *cmbPointType = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edX = nullptr;
    QLineEdit *edY = nullptr;
    QLineEdit *edHeight = nullptr;
    QPushButton *btnSavePoint = nullptr;
    QPushButton *btnCancelEdit = nullptr;
    QTableWidget *StringGridPoints = nullptr;
    QPushButton *btnDeletePoint = nullptr;
    QPushButton *btnShowOnMap = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnImport = nullptr;
    std::int32_t FEditingPointID = -1;

    // algorithm tab: the editor of the action checklists goes into this layout
    QVBoxLayout *FAlgorithmLayout = nullptr;
    TAlgorithmEditor *FAlgorithmEditor = nullptr;

    // interface tab
    QComboBox *cmbStyle = nullptr;
    QPushButton *btnApplyStyle = nullptr;

    // general tab
    QLabel *lblTitle = nullptr;
    QPushButton *btnSupport = nullptr;
    QPushButton *btnTelegram = nullptr;

protected:
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void FormCreate();
    void FormDestroy();
    QScrollArea *AddTab(QWidget *&APage, const QString &AName, const QString &ACaption);
    void CreateMapTab();
    void CreateAlgorithmTab();
    void CreateDbTab();
    void CreateInterfaceTab();
    void CreateGeneralTab();
    void OpenLink(const QUrl &AUrl);

    bool FSaved = false;   // the map settings were written by the close (or the user left without)
};
