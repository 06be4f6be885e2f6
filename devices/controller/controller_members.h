// Included inside the declaration of TfrmModule: the controller card and log
// records' fields and the touch and infrared sensor group. Defined in
// devices/controller/.
public:

private:
    void BuildControllerControls();
