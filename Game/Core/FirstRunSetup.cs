using MirelEngine;

// Sets the first-run preferences on start.
public class FirstRunSetup : MonoBehaviour
{
    public const string FirstRunKey = "FirstRunDone";
    public const string SecondKey = "FirstRunSecond";
    public const string ThirdKey = "FirstRunThird";
    public const string CountKey = "FirstRunCount";
    public const string FourthKey = "FirstRunFourth";
    const int FirstCount = 20;

    void Start()
    {
        int firstRun = PlayerPrefs.GetInt(FirstRunKey, 0);
        if (firstRun == 1)
        {
            if (PlayerPrefs.GetInt(SecondKey, 0) == 0)
            {
                PlayerPrefs.SetInt(ThirdKey, 1);
                PlayerPrefs.SetInt(SecondKey, 1);
            }
            PlayerPrefs.SetInt(FirstRunKey, 1);
        }
        else if (firstRun == 0)
        {
            PlayerPrefs.SetInt(SecondKey, 1);
            PlayerPrefs.SetInt(CountKey, FirstCount);
            PlayerPrefs.SetInt(FirstRunKey, 1);
        }
        iPhoneKeyboard.hideInput = true;
        if (PlayerPrefs.GetInt(FourthKey, 0) == 0)
            PlayerPrefs.SetInt(FirstRunKey, 1);
    }
}
