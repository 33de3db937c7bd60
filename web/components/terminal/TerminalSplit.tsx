"use client";

import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";

import { isApplePlatform } from "@/lib/workspace";
import { clampRatio, endTerminalTab, layoutTree, splitKeyOrient, tabMarks, type Box, type SshProfileInfo } from "@/lib/terminal";

import { TerminalPane } from "./TerminalPane";
import { useSplitState } from "./useSplitState";

export interface TerminalSplitProps {
  rootPath: string;
  workspaceRoot: string;
  profile?: SshProfileInfo | null;
  cwd?: string;
  active: boolean;
  /** The tab's pane is the focused one: its focused terminal takes the keys. */
  focused?: boolean;
  onClose(): void;
  onOpenGit?(folder: string, prNumber?: number): void;
  /** The session to focus (a pane chosen in the sessions menu). */
  focusSessionId?: string;
}

const pct = (b: Box) => ({ left: `${b.left}%`, top: `${b.top}%`, width: `${b.width}%`, height: `${b.height}%` });

/** A terminal tab's panes: a binary tree of terminals with draggable dividers. */
export function TerminalSplit(props: TerminalSplitProps) {
  const { rootPath, workspaceRoot, cwd, active } = props;
  const view = useRef<HTMLDivElement | null>(null);
  const { layout, createdId, split, remove, focus, resize } = useSplitState(rootPath, workspaceRoot, cwd, props.onClose);
  const { cells, dividers } = layoutTree(layout.tree);

  // What the tab's going ends: all its sessions when closed, all but the root one when moved.
  useEffect(
    () => () => {
      const mark = tabMarks.get(rootPath);
      if (!mark) return;
      tabMarks.clear(rootPath);
      endTerminalTab(rootPath, mark === "moved");
    },
    [rootPath],
  );

  useEffect(() => {
    if (props.focusSessionId) focus(props.focusSessionId);
  }, [props.focusSessionId, focus]);

  useEffect(() => {
    const el = view.current;
    if (!el) return;
    const onKey = (e: KeyboardEvent) => {
      const orient = splitKeyOrient(e, isApplePlatform());
      if (!orient) return;
      e.preventDefault();
      e.stopPropagation();
      void split(orient);
    };
    el.addEventListener("keydown", onKey, true);
    return () => el.removeEventListener("keydown", onKey, true);
  }, [split]);

  const drag = (id: string, orient: "row" | "column", box: Box) => (e: ReactPointerEvent<HTMLDivElement>) => {
    const host = view.current?.getBoundingClientRect();
    if (!host) return;
    e.preventDefault();
    const move = (ev: PointerEvent) => {
      const r =
        orient === "row"
          ? ((ev.clientX - host.left) / host.width - box.left / 100) / (box.width / 100)
          : ((ev.clientY - host.top) / host.height - box.top / 100) / (box.height / 100);
      resize(id, clampRatio(r));
    };
    const up = () => {
      document.body.style.cursor = "";
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    document.body.style.cursor = orient === "row" ? "col-resize" : "row-resize";
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  const many = cells.length > 1;
  return (
    <div ref={view} className="orv-tsplit">
      {cells.map(({ leaf, box }) => (
        <div
          key={leaf.id}
          className="orv-tsplit__cell"
          style={pct(box)}
          data-focused={many && leaf.id === layout.focusedId ? "true" : undefined}
          onMouseDown={() => focus(leaf.id)}
          onFocus={() => focus(leaf.id)}
        >
          <TerminalPane
            sessionPath={leaf.path}
            ownerPath={rootPath}
            workspaceRoot={workspaceRoot}
            profile={props.profile}
            cwd={leaf.cwd || cwd}
            active={active}
            autoFocus={leaf.id === createdId}
            focusRequested={leaf.id === props.focusSessionId || (props.focused === true && leaf.id === layout.focusedId)}
            onExit={() => remove(leaf.id)}
            onOpenGit={props.onOpenGit}
          />
        </div>
      ))}
      {dividers.map((d) => (
        <div
          key={d.id}
          className="orv-tsplit__divider"
          data-orient={d.orient}
          style={
            d.orient === "row"
              ? { left: `${d.at}%`, top: `${d.box.top}%`, height: `${d.box.height}%` }
              : { top: `${d.at}%`, left: `${d.box.left}%`, width: `${d.box.width}%` }
          }
          onPointerDown={drag(d.id, d.orient, d.box)}
        />
      ))}
    </div>
  );
}
