// What the mail contributes to the window: the rail's "mail" button, the panel in the window's
// body, and the mail accounts' section of the settings. Opening the panel closes the right-hand
// panels (chat, git, to-do) and the graph view.
import { createElement } from "react";

import { closeGraphView } from "@/lib/graph";
import { onMailPanelOpen, toggleMailPanel, useMailPanelOpen } from "@/lib/mail";
import { registerSettingsSection } from "@/lib/settings";
import { registerActivityEntry, registerBodyPanel, rightPanel, setRightPanel } from "@/lib/workspace";

import { MailAccountsSection } from "./MailAccountsSection";
import { MailHost } from "./MailHost";

function MailIcon() {
  return createElement(
    "g",
    null,
    createElement("rect", { x: 3, y: 5, width: 14, height: 10, rx: 1.5 }),
    createElement("path", { d: "M3.5 6l6.5 5 6.5-5", strokeLinejoin: "round" }),
  );
}

export function contributeMail(): () => void {
  const offs = [
    registerActivityEntry({
      id: "mail",
      group: "bottom",
      order: 3,
      labelKey: "workspace.rail.mail",
      Icon: MailIcon,
      useActive: useMailPanelOpen,
      run: toggleMailPanel,
    }),
    registerBodyPanel({ id: "mail", order: 70, component: MailHost }),
    registerSettingsSection({ id: "mail", labelKey: "settings.tab.mail", order: 57, component: MailAccountsSection }),
    onMailPanelOpen(() => {
      const side = rightPanel();
      if (side === "chat" || side === "git" || side === "todo") setRightPanel(null);
      closeGraphView();
    }),
  ];
  return () => offs.forEach((off) => off());
}
