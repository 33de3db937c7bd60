import { describe, expect, it } from "vitest";

import { openSettings, closeSettings } from "./dialog";
import { entryOfPane, openPrivacySettings, takeFocusedPrivacyEntry } from "./privacy";

describe("privacy settings panes", () => {
  it("maps exactly the five panes of the back end to their entries", () => {
    const cases: Array<[unknown, string | null]> = [
      ["contacts", "contacts"],
      ["calendars", "calendar"],
      ["reminders", "reminders"],
      ["automation", "automation"],
      ["appManagement", "appManagement"],
      ["Contacts", null],
      ["calendar", null],
      ["toString", null],
      [undefined, null],
      [3, null],
    ];
    for (const [pane, entry] of cases) expect(entryOfPane(pane), String(pane)).toBe(entry);
  });

  it("opens the privacy tab at the pane's entry, handed out once", () => {
    openSettings("ai");
    openPrivacySettings("calendars");
    expect(takeFocusedPrivacyEntry()).toBe("calendar");
    expect(takeFocusedPrivacyEntry()).toBeNull();
    openPrivacySettings("nowhere");
    expect(takeFocusedPrivacyEntry()).toBeNull();
    closeSettings();
  });
});
