"use client";

import { useEffect, useState } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { ReadySignal } from "@/lib/ready";
import { decideRole, type WindowRole } from "@/lib/window/role";

// The role views mount here as their subsystems land; until then a window keeps the boot
// placeholder that the static document already shows.
function RoleView({ role }: { role: WindowRole | null }) {
  if (role?.kind === "island") return null;
  if (role?.kind === "pip") return <BootPlaceholder text="Loading…" />;
  return <BootPlaceholder />;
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
