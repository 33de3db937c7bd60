// Every subsystem's contributions to the workspace window (document views, status-bar items,
// activity-bar entries, actions), made once before the window first renders. A new subsystem
// adds its line here; the frame itself never names a feature.
import { contributeCalendar } from "@/components/calendar";
import { contributeComments } from "@/components/comments";
import { contributeContacts } from "@/components/contacts";
import { contributeAgents } from "@/components/agents";
import { contributeAi } from "@/lib/aiservices";
import { contributeAutomation } from "@/lib/automation";
import { contributeReminders } from "@/lib/reminders";
import { contributeTodo } from "@/components/todo";
import { contributeDiscord } from "@/lib/discord";
import { contributeEditor } from "@/components/editor";
import { contributeGit } from "@/components/git";
import { contributeMail } from "@/components/mail";
import { contributeMindmap } from "@/components/mindmap";
import { contributeMirrors } from "@/components/mirrors";
import { contributeModels } from "@/components/models";
import { contributeBookmarks, contributeWorkspaceSync } from "@/components/workspace";
import { contributeGraph } from "@/components/graph";
import { contributeIsland } from "@/components/island";
import { contributeSticky } from "@/components/sticky";
import { contributeOnboarding } from "@/components/onboarding";
import { contributePip } from "@/components/pip";
import { contributePalettes } from "@/components/palette";
import { contributeSearch } from "@/components/search";
import { contributeSecret } from "@/components/secret";
import { contributeShares } from "@/components/shares";
import { contributeTerminal } from "@/components/terminal";
import { contributeSettings } from "@/components/settings";
import { contributeSystemStats } from "@/components/systemstats";
import { contributeViewers } from "@/components/viewers";
import { contributeVoice } from "@/components/voice";

let made = false;

export function contributeAll(): void {
  if (made) return;
  made = true;
  contributeAgents();
  contributeAi();
  contributeAutomation();
  contributeCalendar();
  contributeComments();
  contributeContacts();
  contributeDiscord();
  contributeEditor();
  contributeGit();
  contributeMail();
  contributeMindmap();
  contributeGraph();
  contributeIsland();
  contributeMirrors();
  contributeModels();
  contributeBookmarks();
  contributeWorkspaceSync();
  contributeOnboarding();
  contributePip();
  contributeReminders();
  contributeTodo();
  contributePalettes();
  contributeSearch();
  contributeSecret();
  contributeShares();
  contributeSticky();
  contributeTerminal();
  contributeSettings();
  contributeSystemStats();
  contributeViewers();
  contributeVoice();
}
