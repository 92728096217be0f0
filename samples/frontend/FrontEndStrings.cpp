/*
 * Holds the front end's English texts keyed by string name and packs them into a string table.
 * FrontEndTexts owns the single list and builds it once. BuildFrontEndTable walks that list in
 * order, converts each UTF-8 text to UTF-16 with Widen, and hands the key and text to
 * TGStringTableWriter, returning the writer's Build output as raw bytes. Widen accepts only one-,
 * two- and three-byte UTF-8 sequences, so every text must stay in the Basic Multilingual Plane.
 * Any other text stops the build with std::runtime_error, and so does an entry the writer refuses.
 */
#include "samples/frontend/FrontEndStrings.h"

#include <stdexcept>

#include "framework/data/TGStringTableWriter.h"

namespace halvorn::samples::frontend {

namespace {

// UTF-8 to UTF-16 for the texts below (which keep to the Basic Multilingual Plane).
std::u16string Widen(const std::string& text) {
    // Decodes one sequence per pass, choosing its length from the lead byte, until the end of the
    // text; an empty text gives an empty result.
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // ASCII bytes map straight to code units of the same value, so "OK" becomes two UTF-16
        // units, 0x4F and 0x4B.
        if (c < 0x80) {
            out.push_back(c);
            // Advancing by the number of bytes consumed puts the next pass on the following lead
            // byte.
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // Five bits come from the lead and six from the continuation: "é", bytes C3 A9, gives
            // (0x03 << 6) | 0x29 = 0xE9. Masking with 0x3F keeps the low six bits whether char is
            // signed or not.
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F)));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            out.push_back(
                static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F)));
            i += 3;
        } else {
            // Reached for a four-byte lead such as 0xF0, for a stray continuation byte from 0x80
            // to 0xBF, and for a sequence cut short at the end of the text; the whole offending
            // text goes into the message.
            throw std::runtime_error("front-end text is not UTF-8 of the Basic Multilingual Plane: " + text);
        }
    }
    // Each decoded character gives exactly one code unit, since no accepted sequence decodes above
    // 0xFFFF and none needs a surrogate pair.
    return out;
}

}  // namespace

// Pairs each string key with its English text in UTF-8: the key is the name looked up in the
// table, and the text is what the player reads.
const std::vector<std::pair<std::string, std::string>>& FrontEndTexts() {
    // A function-local static, built once on the first call and kept for the rest of the program,
    // so every caller gets the same vector by reference. Entries keep the order given here, which
    // is also the order in which BuildFrontEndTable adds them. Placeholders such as %d stay in the
    // text as written, so whatever formats a text must supply one integer per %d, in order:
    // TimeLeftMinutesSeconds takes the minutes first, then the seconds.
    static const std::vector<std::pair<std::string, std::string>> texts = {
        // Shared buttons and times.
        {"gnBack", "Back"},
        {"gnOk", "OK"},
        {"gnCancel", "Cancel"},
        {"gnNext", "Next"},
        {"gnYes", "Yes"},
        {"gnNo", "No"},
        {"gnSkip", "Continue"},
        {"TimeLeftSeconds", "%d seconds"},
        {"TimeLeftMinuteSeconds", "%d minute %d seconds"},
        {"TimeLeftMinutesSeconds", "%d minutes %d seconds"},
        // Title screen and the self-update.
        {"mmPlayOnline", "Play Online"},
        {"mmTraining", "Training"},
        {"mmInstruction", "How to Play"},
        {"mmOptions", "Options"},
        {"mmQuit", "Quit"},
        {"tsTestMission", "Test Mission"},
        {"tsVersion", "Version 1.0"},
        {"MmDownloadingUpdates", "Downloading updates"},
        {"mdTitle", "Halvorn"},
        {"mdUpToDate", "Your game is up to date."},
        {"mdBeginDownload", "An update is ready. Download it now?"},
        {"mdUpdateCompleted", "Your game is up to date. Welcome back, pilot."},
        {"mdUpdateError", "The update could not be completed. Please try again later."},
        {"mdApplyUpdates", "The update has been downloaded. Restart the game to install it?"},
        {"mdCancelWarning", "Stop downloading the update?"},
        // Connecting and signing in.
        {"ctTitle", "Connecting"},
        {"Connecting", "Connecting to the game server..."},
        {"Authenticating", "Checking your account..."},
        {"ValidatingCallsign", "Checking your callsign..."},
        {"ConnectionFailed", "The connection to the game server failed or was closed by the server."},
        {"auTooManyConnections", "The game server is full. Please try again in a few minutes."},
        {"atTitle", "Sign In"},
        {"atUserName", "User name"},
        {"atPassword", "Password"},
        {"atCallsign", "Callsign"},
        {"atInitials", "Initials"},
        {"atSavePassword", "Save password"},
        {"atLogin", "Log In"},
        {"atVerify", "Verify"},
        {"atRegister", "Register"},
        {"atSuggest", "Free callsigns:"},
        {"ConnectionAborted", "The connection was closed."},
        {"CallsignError", "That callsign is taken. Choose another one."},
        {"InitialsError", "Initials are three letters."},
        {"AuthenticateFailed", "The user name or the password is not right."},
        // How to play and lobby help.
        {"ihTitle", "How to Play"},
        {"lhPageNumber", "Page %d"},
        {"ihHeading0", "Your mission"},
        {"ihText0",
         "You and your partner ride escort through space, past raider craft, turrets and drifting rock. Every "
         "target you destroy adds to your score and the team's; a wreck may set free aliens and energy cells."},
        {"ihHeading1", "Aiming and firing"},
        {"ihText1",
         "Your craft keeps to its course by itself: move the mouse to steer the cross-hair and hold the left "
         "button to fire. The bar at the foot of the screen is your craft's life."},
        {"ihHeading2", "The grapple"},
        {"ihText2",
         "Shoot the raiders, turrets and grey beacons; grapple the glowing cells and green aliens wrecks set free. "
         "Put the cross-hair on a freed alien or a floating cell and click the right button: the grapple reels "
         "it in. Aliens score for the team; cells power up your craft."},
        {"ihHeading3", "Power-ups and special targets"},
        {"ihText3",
         "Cells give a shield, a smart bomb or faster guns for a while; the gauges at the bottom left show what "
         "you carry. Special targets are announced on the screen: destroy them before the ride is over."},
        {"ihHeading4", "Pausing and leaving"},
        {"ihText4",
         "Press Escape or Q during a mission to open the quit dialog. Keep flying goes on where you left off; "
         "Leave ends the mission. With a partner the ride goes on while the dialog is open."},
        {"lhTitle", "Lobby Help"},
        {"lhHeading0", "Your buddies"},
        {"lhText0",
         "Type a callsign and press Add to keep a pilot on your buddy list. A green light means the pilot is online."},
        {"lhHeading1", "Launching"},
        {"lhText1",
         "Ride with a buddy, with a random partner, or with anyone who is free. Choose a way and press Launch."},
        {"lhHeading2", "High scores"},
        {"lhText2", "The tables show the best pilots of every mission. New entries glow for a while."},
        // Options.
        {"opTitle", "Options"},
        {"opResolution", "Resolution"},
        {"opColorDepth", "Colours"},
        {"opSoundEffects", "Effects"},
        {"opVoice", "Voices"},
        {"opMusic", "Music"},
        {"opDifficulty", "Difficulty"},
        {"opSubtitles", "Subtitles"},
        {"opWebCam", "Web camera"},
        {"op640", "640 x 480"},
        {"op800", "800 x 600"},
        {"op1024", "1024 x 768"},
        {"op16", "16-bit"},
        {"op32", "32-bit"},
        {"opEasy", "Easy"},
        {"opMedium", "Medium"},
        {"opHard", "Hard"},
        {"opOn", "On"},
        {"opOff", "Off"},
        // Craft selection and awards.
        {"scTitle", "Choose Your Craft"},
        {"scLightShip", "Skimmer"},
        {"scMediumShip", "Interceptor"},
        {"scHeavyShip", "Bulwark"},
        {"scHyperLightShip", "Skimmer II"},
        {"scHyperMediumShip", "Interceptor II"},
        {"scHyperHeavyShip", "Bulwark II"},
        {"scBeginMission", "Begin Mission"},
        {"scToLobby", "To the Lobby"},
        {"scUp", "Up"},
        {"scDown", "Down"},
        {"scToughness", "Toughness"},
        {"scSpeed", "Speed"},
        {"scFireRate", "Fire rate"},
        {"scDamage", "Damage"},
        {"adTitle", "Award"},
        {"adAward1", "Mission Accomplished"},
        {"adAward2", "Team Player"},
        {"adAward3", "Sharpshooter"},
        {"adAward4", "Alien Hunter"},
        {"adAward5", "Power Collector"},
        {"adAward1Desc", "Won a mission."},
        {"adAward2Desc", "Reached the team score goal."},
        {"adAward3Desc", "Reached the personal score goal."},
        {"adAward4Desc", "Caught enough aliens in one mission."},
        {"adAward5Desc", "Collected enough batteries in one mission."},
        // Loading.
        {"ldLoading", "Loading the mission"},
        {"ldLoadingTraining", "Loading training"},
        {"ldHint", "Tip: the grapple also catches falling batteries."},
        // Lobby.
        {"lbTitle", "Lobby"},
        {"lbBuddies", "Buddies"},
        {"lbAdd", "Add"},
        {"lbDelete", "Remove"},
        {"lbLaunch", "Launch"},
        {"lbLaunchBuddy", "With buddy"},
        {"lbLaunchRandom", "Random pilot"},
        {"lbLaunchOptional", "Anyone free"},
        {"lbHelp", "Help"},
        {"lbPrevious", "Previous"},
        {"lbNextPage", "Next"},
        {"lbRideDown", "Your ride is on its way down."},
        {"lbWaitTime", "Expected wait:"},
        {"LbHighScoreTitle1", "High Scores: Kell Convoy"},
        {"LbHighScoreTitle2", "High Scores: Asteroid Belt"},
        {"LbHighScoreTitle3", "High Scores: Gas Giant"},
        {"LbHighScoreTitle4", "High Scores: Orbital Dock"},
        {"LbHighScoreTitle5", "High Scores: Team Totals"},
        {"LbHighScoreTitle6", "High Scores: Training"},
        // Waiting and invitations.
        {"wtTitle", "Waiting for a Partner"},
        {"wtRandomPartner", "Looking for a random partner."},
        {"WtBuddyPartner", "Waiting for your buddy."},
        {"WtOptionalPartner", "Looking for any free partner."},
        {"wtWaitForPartner", "still looking for a partner"},
        {"wtRideDownWait", "The ride down waits for your partner."},
        {"wtRideDownStartSimulated", "The ride starts with a simulated partner."},
        {"wtPractice", "Practice"},
        {"inTitle", "Invitation"},
        {"inAccept", "Accept"},
        {"inDecline", "Decline"},
        {"inAccepted", "Invitation accepted. Joining your partner..."},
        {"inInvitedBy", "You are invited to ride with"},
        {"inRideTogether", "Accept to fly the next mission together."},
        {"iwTitle", "Invitation Sent"},
        {"iwWaiting", "Waiting for an answer..."},
        {"iwInviteRejected", "Your invitation was declined."},
        {"sdTitle", "Connection Lost"},
        {"sdText", "The connection to the game server was lost."},
        {"qsTitle", "Start Without a Partner?"},
        {"qsText", "No partner has joined yet. Start now with a simulated partner, or keep waiting?"},
        {"qsWait", "Keep waiting"},
        {"qsSimulate", "Start now"},
        {"bdTitle", "Open the Web Site?"},
        {"bdRegister", "Create a new account on the game's web site. Your browser will open."},
        {"bdCertificate", "Show your mission certificate in your browser, ready to print."},
        {"bdOpen", "Open"},
        // The mission, its end and the results.
        {"Score", "Score"},
        {"hdTimeLeft", "Time"},
        {"hdSaveUs", "Save us!"},
        {"hdGrabMorv", "Grab him!"},
        {"QuickChatMessage0", "I have to leave. You fly on alone!"},
        {"QuickChatMessage1", "Cover me!"},
        {"QuickChatMessage2", "Going after the big one."},
        {"QuickChatMessage3", "Thanks, partner!"},
        {"QuickChatMessage4", "Watch out!"},
        {"Mote_TRIGGERED", "Aliens sighted!"},
        {"ST_TRIGGERED", "All special targets destroyed!"},
        {"ST_LEFT1", "One special target left"},
        {"ST_LEFT2", "Two special targets left"},
        {"ST_LEFT3", "Three special targets left"},
        {"ST_LEFT4", "Four special targets left"},
        {"ST_LEFT5", "Five special targets left"},
        {"ST_LEFT6", "Six special targets left"},
        {"ST_LEFT7", "Seven special targets left"},
        {"ST_LEFT8", "Eight special targets left"},
        {"ST_LEFT9", "Nine special targets left"},
        {"wlWin", "Mission Accomplished"},
        {"wlLoss", "Mission Failed"},
        {"wlHint", "The debriefing follows."},
        {"wsTitle", "Final Scores"},
        {"wsText", "Waiting for the final scores from the game server..."},
        {"qmTitle", "Leave the Mission?"},
        {"qmText", "Your progress in this mission will be lost."},
        {"qmContinue", "Keep flying"},
        {"qmQuit", "Leave"},
        {"dbTitle", "Debriefing"},
        {"dbYou", "You"},
        {"dbBuddy", "Partner"},
        {"dbScore", "Score"},
        {"dbBatteries", "Batteries"},
        {"dbAliens", "Aliens"},
        {"dbTeamScore", "Team score"},
        {"dbRider1", "Rider one"},
        {"dbRider2", "Rider two"},
        {"dbBestScore", "Best score"},
        {"dbBestBatteries", "Most batteries"},
        {"dbMadeTheList", "You made the high-score list!"},
        {"dbToLobby", "Lobby"},
        {"dbToTitle", "Main Menu"},
        {"dbCertificate", "Certificate"},
    };
    // The reference stays valid after return because the vector has static storage duration.
    return texts;
}

// Turns FrontEndTexts into string-table bytes: every text is widened to UTF-16 and added under its
// key, and the writer then serialises them all together.
std::vector<std::uint8_t> BuildFrontEndTable() {
    TGStringTableWriter writer(0);
    // The bindings refer into the pairs of the static vector rather than copying them.
    for (const auto& [key, text] : FrontEndTexts()) {
        std::string reason;
        // Widen runs first and throws on bad UTF-8 before AddEntry is reached. An AddEntry refusal
        // becomes an exception that names the key and the writer's reason, so one bad entry stops
        // the whole build and no partial table is returned.
        if (!writer.AddEntry(key, Widen(text), "", 0, &reason)) {
            throw std::runtime_error("front-end text " + key + " cannot be stored: " + reason);
        }
    }
    // Build is reached only after every entry has been added without error.
    return writer.Build();
}

}  // namespace halvorn::samples::frontend
