// The graph mirrors' contributions to the workspace window: the agent-graph and reference
// mirrors as background services, the status bar's list of dangling references, and the
// reference sources of records whose subsystems are still to come.
import { contributePendingReferenceSources } from "@/lib/mirrors";
import { registerFrameService, registerStatusItem } from "@/lib/workspace";

import { danglingReferencesItem } from "./DanglingReferences";
import { AgentGraphMirror, ReferenceMirror } from "./MirrorServices";

import "./mirrors.css";

export { AgentGraphMirror, ReferenceMirror };

export function contributeMirrors(): () => void {
  const offs = [
    registerFrameService({ id: "graph.agent-mirror", component: AgentGraphMirror }),
    registerFrameService({ id: "graph.reference-mirror", component: ReferenceMirror }),
    registerStatusItem(danglingReferencesItem),
    contributePendingReferenceSources(),
  ];
  return () => offs.forEach((off) => off());
}
