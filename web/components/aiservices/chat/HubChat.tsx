"use client";
// The agent hub's chat column: the workspace's chat host aimed at the hub's open section, one
// conversation ("<root>::agents") whatever the section.
import type { HubChatProps } from "@/lib/agents";

import { AiChatView } from "./AiChatView";
import { useChatHost } from "./useChatHost";

export function HubChat({ root, sessionKey, context }: HubChatProps) {
  const host = useChatHost(root);
  return <AiChatView {...host} sessionKey={sessionKey} agentContext={context} />;
}
