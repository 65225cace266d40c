// The selected level's panels and the actions on it.
public partial class MenuSystem
{
    public void ShowLevelInfo() { throw Unbuilt.Member("MenuSystem", "ShowLevelInfo"); }
    public void ShowLevelDetails() { throw Unbuilt.Member("MenuSystem", "ShowLevelDetails"); }
    public void LoadSelectedResult() { throw Unbuilt.Member("MenuSystem", "LoadSelectedResult"); }
    public bool ShowCategory(int index) { throw Unbuilt.Member("MenuSystem", "ShowCategory"); }
    public void ShowLevelHeader() { throw Unbuilt.Member("MenuSystem", "ShowLevelHeader"); }
    public void RateSelectedLevel(int vote) { throw Unbuilt.Member("MenuSystem", "RateSelectedLevel"); }
    public void OpenOwnLevelDialog() { throw Unbuilt.Member("MenuSystem", "OpenOwnLevelDialog"); }
    public void AddNewLevel(string templateName) { throw Unbuilt.Member("MenuSystem", "AddNewLevel"); }
    public void ConfirmDeleteLevel() { throw Unbuilt.Member("MenuSystem", "ConfirmDeleteLevel"); }
    public void DeleteSelectedLevel() { throw Unbuilt.Member("MenuSystem", "DeleteSelectedLevel"); }
    public void ToggleRecording() { throw Unbuilt.Member("MenuSystem", "ToggleRecording"); }
    public void ShowRecordingSwitch() { throw Unbuilt.Member("MenuSystem", "ShowRecordingSwitch"); }
    public void EnableRecording() { throw Unbuilt.Member("MenuSystem", "EnableRecording"); }
    public void OfferReplay() { throw Unbuilt.Member("MenuSystem", "OfferReplay"); }
    public void OnGlobalNotification() { throw Unbuilt.Member("MenuSystem", "OnGlobalNotification"); }
    public void RefreshMedalMaterials() { throw Unbuilt.Member("MenuSystem", "RefreshMedalMaterials"); }
    public void RefreshSelectedLevelTexts() { throw Unbuilt.Member("MenuSystem", "RefreshSelectedLevelTexts"); }
    public void CountDownRatePrompt() { throw Unbuilt.Member("MenuSystem", "CountDownRatePrompt"); }
}
