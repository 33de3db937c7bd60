// "AI Advising": the inbox panel, embedded, once the inbox is installed; nothing before that.
import { useHubInbox } from "@/lib/agents";

import type { SectionProps } from "../AgentHub";

export function AdvisingSection({ root }: SectionProps) {
  const inbox = useHubInbox();
  if (!inbox) return <div className="orv-hub__advising" data-empty="true" />;
  const { Panel } = inbox;
  return (
    <div className="orv-hub__advising">
      <Panel root={root} embedded />
    </div>
  );
}
