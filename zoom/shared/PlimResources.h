#pragma once

/** Ids of the embedded resources the product reads through cmn::BinResManager, named by what they hold. */
struct PlimResources
{
    enum Id : int
    {
        // Icons (SVG), recoloured to the theme unless noted.
        iconNextPatch = 2,
        iconPrevPatch = 3,
        iconLobbyBack = 4,
        iconBack = 5,
        iconForward = 6,
        iconDismiss = 8,
        iconBlank = 9,
        iconPedal = 10,
        iconHelp = 13,
        iconPatchList = 15,
        pictureProduct = 16, ///< drawn in its own colours
        iconOptions = 20,
        iconMenu = 21,
        iconPanelCollapse = 22,
        iconPanelExpand = 23,
        iconSavePreset = 24,
        iconAppend = 28,
        iconDockBottomCollapse = 31,
        iconDockLeft = 32,
        iconDockRight = 33,
        iconDockBottomExpand = 34,
        iconTapTempo = 35,
        iconTuner = 39,
        iconChainStart = 101,
        iconChainEnd = 103,
        iconClearPatch = 104,
        iconCopyPatch = 105,
        iconCutPatch = 107,
        pictureOnlinePatch = 116, ///< drawn in its own colours
        iconEject = 117,
        iconExport = 118,
        iconImport = 119,
        iconInstall = 121,
        iconPastePatch = 136,
        iconTemplateHelp = 140,
        iconRescan = 141,
        iconRevert = 143,
        iconApply = 145,
        noteQuarter = 147,
        noteEighth = 148,
        noteSixteenth = 149,
        iconShare = 155,
        pictureWarning = 156, ///< drawn in its own colours, with an opacity

        // Archives and catalogues.
        zipClassicEffectPictures = 40,
        effectsClassic1on = 41,
        effectsClassicMs = 43,
        descriptionsB1on = 44,
        descriptionsB1Xon = 45,
        descriptionsG1on = 46,
        descriptionsG1Xon = 47,
        zipZxnEffectPictures = 51,
        zipZxnEffectModules = 52,
        effectsZxn = 53,

        // Pictures (PNG).
        knobStrip = 54,
        effectMarkOff = 55,
        effectMarkOn = 56,
        effectSwitch = 57,
        paramSwitchOffOn = 58,
        paramSwitchTwoWay = 59,
        defaultAvatar = 61,
        howToStep1 = 62,
        howToStep2 = 63,
        howToStep5 = 64,
        promotionLogo2 = 65,
        promotionLogo1 = 66,
        howToStep6 = 67,
        appPicture = 68,
        appBanner = 69,
        howToStep4 = 70,
        howToStep3 = 71,
        pedalB1Four = 72,
        pedalB1on = 73,
        pedalB1XFour = 74,
        pedalB1Xon = 75,
        pedalB3n = 76,
        pedalG1Four = 77,
        pedalG1on = 78,
        pedalG1XFour = 79,
        pedalG1Xon = 80,
        pedalG3n = 81,
        pedalG3Xn = 82,
        pedalG5n = 83,
        pedalMs50g = 84,
        pedalMs60b = 85,
        pedalMs70cdr = 86,
        guideAddEffect = 87,
        guideEditName = 88,
        guideEffectSettings = 89,
        guideOnOff = 90,
        guidePlacement = 91,
        guideRemoveEffect = 92,
        guideSelectPatch = 93,
        guideChooseTopic = 94,
        guideLoadToDevice = 95,
        guidePatchPanel = 96,
        guideReturnToEditor = 97,
        guideSoundCheck = 98,

        // The online browser's page shown when the forum cannot be reached.
        offlinePage = 157
    };

    /** Text in the offline page that the browser replaces by the address that failed. */
    static constexpr const char* offlineUrlPlaceholder = "__URL_PLACEHOLDER__";
};
