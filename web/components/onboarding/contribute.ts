// What getting started contributes to the frame: its panel in the window's body, the activity
// bar's "getting started" button for as long as the panel asks for it, and the command palette's
// "Getting started", which opens the panel again at any time (also once it was put off).
import { createElement } from "react";

import { registerAction, registerActivityEntry, registerBodyPanel, type ActivityEntry } from "@/lib/workspace";
import {
  onboardingButtonShown,
  setOnboardingPanelOpen,
  subscribeOnboardingPanel,
  toggleOnboardingPanel,
  useOnboardingPanelOpen,
} from "@/lib/onboarding";

import { OnboardingHost } from "./OnboardingHost";

function Icon() {
  return createElement("path", { d: "M10 2.8l2.1 4.4 4.8.6-3.5 3.3.9 4.8L10 13.6l-4.3 2.3.9-4.8-3.5-3.3 4.8-.6z", strokeLinejoin: "round" });
}

const button: ActivityEntry = {
  id: "onboarding",
  group: "top",
  order: 100,
  labelKey: "onboarding.reopen",
  Icon,
  useActive: useOnboardingPanelOpen,
  // the button shows and hides the panel; the record stays as it is
  run: toggleOnboardingPanel,
};

/** Registers the panel and keeps the button registered while it should show; answers the undoing. */
export function contributeOnboarding(): () => void {
  const offPanel = registerBodyPanel({ id: "onboarding", component: OnboardingHost });
  const offCommand = registerAction({
    id: "onboarding.open",
    labelKey: "onboarding.reopen",
    paletteOrder: 100,
    run: () => setOnboardingPanelOpen(true),
  });
  let offButton: (() => void) | null = null;
  const follow = () => {
    const shown = onboardingButtonShown();
    if (shown && !offButton) offButton = registerActivityEntry(button);
    else if (!shown && offButton) {
      offButton();
      offButton = null;
    }
  };
  const unsubscribe = subscribeOnboardingPanel(follow);
  follow();
  return () => {
    unsubscribe();
    offButton?.();
    offCommand();
    offPanel();
  };
}
