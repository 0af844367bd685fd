#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class TScaledLayout;

// The main menu: five large buttons, one per area of the system. Each opens a fresh window of
// its area and hides the menu until that window is closed.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    using TFormFactory = std::function<QWidget *()>;
    // Creates a window through the factory, hides the menu and shows the window (not modally).
    // A null factory means the area is not built yet: the menu says so and stays.
    void ShowChildForm(const TFormFactory &factory);
    QWidget *childForm() const { return FChild; }   // the window opened from the menu, if any

    // Reads key "Style" of section "Interface" of the settings file in the documents folder and
    // applies that style to the whole application. Every failure (no file, an empty or unknown
    // name, a style that cannot be loaded) leaves the default look without a message. Returns
    // the applied position in the style table, or 0.
    static int ApplySavedStyle();
    // Reads key "ExactSK42" of section "Map" of the same file and sets the process-wide exact
    // SK-42 ↔ WGS84 option (ExactDatum) from it, so the coordinate services honour it before a
    // map window is opened; a missing or unreadable file or key leaves it off. Returns the value set.
    static bool ApplySavedDatumOption();

    QPushButton *btn_map = nullptr;
    QPushButton *btn_seting = nullptr;
    QPushButton *btn_FAQ = nullptr;
    QPushButton *btn_doing = nullptr;
    QPushButton *btn_algoritm = nullptr;
    QWidget *stat1 = nullptr;
    QLabel *lbl1 = nullptr;
    TScaledLayout *scldlyt1 = nullptr;

    // Factories of the areas; the application sets the ones that exist.
    // The map: the registered map window when there is one (made by another window and hidden),
    // otherwise a new one, so that there is never a second.
    static QWidget *OpenMapForm();
    static TFormFactory MapFormFactory;
    static TFormFactory SettingsFormFactory;
    static TFormFactory AssessmentFormFactory;

public slots:
    void btn_mapClick();
    void btn_setingClick();
    void btn_FAQClick();
    void btn_doingClick();
    void btn_algoritmClick();

private:
    void FormCreate();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ChildFormClose(QWidget *form);
    QPointer<QWidget> FChild;
};
