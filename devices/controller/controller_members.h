// Included inside the declaration of TfrmModule: the controller card and log
// records' fields and the touch and infrared sensor group. Defined in
// devices/controller/.
public:
    // Card fields that only hold values: the hidden group on the command pages.
    QWidget* tsCard = nullptr;
    QGroupBox* gbCard = nullptr;
    QLineEdit* edCardAddNo = nullptr;
    QLineEdit* edCardAddUID = nullptr;
    QLineEdit* edCardAddPIN = nullptr;
    QLineEdit* edCardAddText = nullptr;
    QCheckBox* chkCardAddUser = nullptr;
    QCheckBox* chkCardAddAdmin = nullptr;
    QCheckBox* chkCardAddBlack = nullptr;
    QCheckBox* chkCardAddDis = nullptr;
    QCheckBox* chkFloor = nullptr;
    QLineEdit* edFloor = nullptr;
    QLineEdit* edCardTS2 = nullptr;
    QLineEdit* edCardTE2 = nullptr;
    QLineEdit* edCardTS3 = nullptr;
    QLineEdit* edCardTE3 = nullptr;
    // Validity texts, hidden on the window itself; builders send the end held here.
    QLineEdit* edCardAddStart = nullptr;
    QLineEdit* edCardAddEnd = nullptr;

    // Card fields shown in gbFingerprint. The pickers hold a date and a time
    // of day; the time edits beside them keep that time in step.
    QLabel* lblCardAddStart = nullptr;
    QDateEdit* dtpCardAddStart = nullptr;
    QLineEdit* mdCardAddStartTime = nullptr;
    QLabel* lblCardAddEnd = nullptr;
    QDateEdit* dtpCardAddEnd = nullptr;
    QLineEdit* mdCardAddEndTime = nullptr;
    QLabel* labAccessDoor = nullptr;
    QLineEdit* edCardAccess = nullptr;
    QLabel* labWeek = nullptr;
    QLineEdit* edCardWeekH = nullptr;
    QLabel* labTimer1 = nullptr;
    QLineEdit* edCardTS1 = nullptr;
    QLineEdit* edCardTE1 = nullptr;

    // Touch and infrared sensors of the 86 readers, on a panel of the card-holder area.
    QFrame* pnlIR = nullptr;
    QGroupBox* gb86SetTouchSensor = nullptr;
    QComboBox* cmb86RFIDMode = nullptr;
    QLabel* lbl86TouchKey = nullptr;
    QComboBox* cmb86TouchKey = nullptr;
    QLabel* lbl86IRSensor = nullptr;
    QComboBox* cmb86IRSensor = nullptr;
    QLabel* lbl86IRPower = nullptr;
    QComboBox* cmb86IRPower = nullptr;
    QPushButton* btnSet86TouchSensor = nullptr;
    QPushButton* btnGet86TouchSensor = nullptr;
    QPushButton* btnTouchSensor = nullptr;

    // Copy the typed time into the picker's time of day; a text that is not a
    // time leaves the picker as it was.
    void mdCardAddStartTimeChange();
    void mdCardAddEndTimeChange();

    // The reader and the shower of these fields: devices/controller/card_fields.h.


    void btnSet86TouchSensorClick();
    void btnGet86TouchSensorClick();
    void btnTouchSensorClick();

private:
    void BuildControllerControls();
    void BuildCardFields();
    void BuildTouchSensorGroup();
    // Sends one sensor command and shows the 16-byte block it answers with.
    void ExchangeTouchSensorBlock(const QByteArray& request);
