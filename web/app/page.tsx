"use client";

import dynamic from "next/dynamic";
import { useEffect, useState } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { ReadySignal } from "@/components/ReadySignal";
import { decideRole, type WindowRole } from "@/lib/window";

// Each role view is its own bundle, loaded on demand and rendered only in the client.
const Workspace = dynamic(() => import("./workspaceWindow").then((m) => m.Workspace), {
  ssr: false,
  loading: () => <BootPlaceholder />,
});

// The picture-in-picture and island views mount here as their subsystems land; until then
// those windows keep the boot placeholder that the static document already shows.
function RoleView({ role }: { role: WindowRole | null }) {
  if (role === null) return <BootPlaceholder />;
  if (role.kind === "island") return null;
  if (role.kind === "pip") return <BootPlaceholder text="Loading…" />;
  return <Workspace />;
}

export default function Page() {
  const [role, setRole] = useState<WindowRole | null>(null);
  useEffect(() => {
    const decided = decideRole(window);
    document.documentElement.dataset.orvaneRole = decided.kind;
    setRole(decided);
  }, []);
  return (
    <>
      <RoleView role={role} />
      <ReadySignal />
    </>
  );
}
