// What getting started contributes to the frame: its panel in the window's body, and the
// activity bar's "getting started" button for as long as the panel asks for it.
import { createElement } from "react";

import { registerActivityEntry, registerBodyPanel, type ActivityEntry } from "@/lib/workspace";
import { onboardingButtonShown, subscribeOnboardingPanel, toggleOnboardingPanel, useOnboardingPanelOpen } from "@/lib/onboarding";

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
    offPanel();
  };
}
