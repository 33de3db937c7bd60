"use client";

import { type ComponentType, useEffect, useState } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { ReadySignal } from "@/components/ReadySignal";
import { hasBridgeConnection, readBridgeConnection } from "@/lib/client";
import { decideRole, type PipTarget, type WindowRole } from "@/lib/window";

// Each role view is its own bundle, loaded on demand and rendered only in the client. The
// workspace window's bundle is asked for as soon as this script runs, not after the first render,
// and shown as soon as it has arrived: without a suspense boundary, which would hold it back
// behind the placeholder for a while. The bridge connection (its token sealed under a key kept
// in IndexedDB) is opened meanwhile, for the bundle's first requests.
type WorkspaceModule = typeof import("./workspaceWindow");
let workspaceBundle: Promise<WorkspaceModule> | null = null;
const loadWorkspace = () => (workspaceBundle ??= import("./workspaceWindow"));
if (typeof window !== "undefined" && decideRole(window).kind === "workspace") {
  void loadWorkspace().catch(() => {});
  if (hasBridgeConnection()) void readBridgeConnection().catch(() => {});
}

function WorkspaceView() {
  const [view, setView] = useState<{ Workspace: ComponentType } | null>(null);
  useEffect(() => {
    let live = true;
    loadWorkspace().then(
      (m) => live && setView({ Workspace: m.Workspace }),
      (error) => console.error("[boot] the workspace bundle failed to load:", error),
    );
    return () => {
      live = false;
    };
  }, []);
  return view ? <view.Workspace /> : <BootPlaceholder />;
}

// The picture-in-picture window's bundle, loaded when the window is one.
type PipModule = typeof import("./pipWindow");

function PipView({ target }: { target: PipTarget }) {
  const [view, setView] = useState<PipModule | null>(null);
  useEffect(() => {
    let live = true;
    import("./pipWindow").then(
      (m) => live && setView(m),
      (error) => console.error("[boot] the picture-in-picture bundle failed to load:", error),
    );
    return () => {
      live = false;
    };
  }, []);
  return view ? <view.PipWindow target={target} /> : <BootPlaceholder text="Loading…" />;
}

// The island window's bundle; until it has arrived the window keeps the boot strip that its
// own script put up.
type IslandModule = typeof import("./islandWindow");

function IslandView() {
  const [view, setView] = useState<IslandModule | null>(null);
  useEffect(() => {
    let live = true;
    import("./islandWindow").then(
      (m) => live && setView(m),
      (error) => console.error("[boot] the island bundle failed to load:", error),
    );
    return () => {
      live = false;
    };
  }, []);
  return view ? <view.IslandWindow /> : null;
}

function RoleView({ role }: { role: WindowRole | null }) {
  if (role === null) return <BootPlaceholder />;
  if (role.kind === "island") return <IslandView />;
  if (role.kind === "pip") return <PipView target={role.target} />;
  return <WorkspaceView />;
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
