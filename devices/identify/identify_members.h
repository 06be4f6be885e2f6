// Included inside the declaration of TfrmModule: device identification, the
// model profile, the common device commands and the confirmed actions.
// Defined in devices/identify/.
public:
    void ResetDeviceUI(int selectCommon);
    void btnGetSNClick();
    void btnGetClockClick();
    void btnSetClockClick();

private:
    void BuildIdentityGroup();
