"use client";

import { Suspense, lazy, useCallback, useEffect, useMemo, useRef, useState } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { PaneArea } from "@/components/workspace/tabs";
import { StatusBar } from "@/components/workspace/statusbar";
import { installLinkInterception, islandShow, type BridgeConnectionState, useBridgeConnection } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { isSecretMeta, useNote, useWorkspaceWatch } from "@/lib/workspace/data";
import { fileKindOf } from "@/lib/workspace/fileKinds";
import type { PrintableDocument } from "@/lib/workspace/print";
import { useIdentityCheck } from "@/lib/workspace/info";
import {
  type ViewMemory,
  clearToasts,
  readSidebarCollapsed,
  readSidebarWidth,
  recallView,
  saveSidebarCollapsed,
  saveSidebarWidth,
  switchViewMemory,
  useIcloudAvailable,
  useWorkspaceStore,
  type WorkspaceStore,
} from "@/lib/workspace/store";
import { useWorkspaceActions, useWorkspaceShortcuts } from "@/lib/workspace/shortcuts";
import { useWorkspaceSync } from "@/lib/workspace/sync";
import {
  closeDocument,
  type DocRef,
  isNotePath,
  isTerminalPath,
  isWebPath,
  paneModel,
  splitFocusedPane,
  useTabsState,
} from "@/lib/workspace/tabs";

import { ActivityBar } from "./ActivityBar";
import { ResizeHandle } from "./ResizeHandle";
import { Sidebar } from "./sidebar";
import { AddFolderDialog } from "./AddFolderDialog";
import { WorkspaceFrameContext, type WorkspaceFrameActions } from "./frameContext";
import { Toasts } from "./Toasts";
import { WorkspaceInfoDialog } from "./info";
import { WorkspaceTabs } from "./WorkspaceTabs";

const WorkspacePicker = lazy(() => import("./picker/WorkspacePicker").then((m) => ({ default: m.WorkspacePicker })));

/** The main window: the workspace picker while no workspace is open, else the frame. */
export function Workspace() {
  const store = useWorkspaceStore();
  const bridge = useBridgeConnection();
  const { t } = useI18n();
  const icloud = useIcloudAvailable(store.isDesktop && !store.root);

  if (!store.root) {
    return (
      <Suspense fallback={<BootPlaceholder text={t("workspace.boot")} />}>
        <WorkspacePicker
          isDesktop={store.isDesktop}
          onSelect={() => void store.selectWorkspace().catch(() => {})}
          onOpenICloud={store.isDesktop && icloud ? store.openICloudWorkspace : undefined}
          bridge={{
            connected: bridge.config != null,
            roots: bridge.roots,
            error: bridge.error,
            onConnect: bridge.connect,
            onDisconnect: bridge.disconnect,
            onPickRoot: store.switchWorkspace,
          }}
        />
      </Suspense>
    );
  }
  return <WorkspaceFrame store={store as WorkspaceStore & { root: string }} bridge={bridge} />;
}

function useDesktopMount(isDesktop: boolean) {
  useEffect(() => {
    if (!isDesktop) return;
    const undo = installLinkInterception();
    void islandShow();
    return undo;
  }, [isDesktop]);
}

/** Which views are open, remembered per workspace across switches. */
function useViewMemory(root: string) {
  const [views, setViews] = useState<ViewMemory>(() => recallView(root));
  const shown = useRef(root);
  useEffect(() => {
    const old = shown.current;
    if (old === root) return;
    shown.current = root;
    setViews((current) => switchViewMemory(old, root, current));
  }, [root]);
  return [views, setViews] as const;
}

/** What the print flow needs of the focused document: a note's saved body, or a file's kind. */
function usePrintable(focused: DocRef | null): PrintableDocument | null {
  const note = focused != null && isNotePath(focused.relPath);
  const doc = useNote(note ? focused.root : "", note ? focused.relPath : "");
  if (!focused || isTerminalPath(focused.relPath) || isWebPath(focused.relPath)) return null;
  if (note) {
    const data = doc.data;
    return { kind: "note", body: data?.markdownBody ?? null, mode: "edit", ...(data && isSecretMeta(data.meta) ? { secret: { unlocked: false } } : {}) };
  }
  const name = focused.relPath.slice(focused.relPath.lastIndexOf("/") + 1);
  return { kind: fileKindOf(name), name, loaded: true };
}

function WorkspaceFrame({ store, bridge }: { store: WorkspaceStore & { root: string }; bridge: BridgeConnectionState }) {
  const { root, isDesktop, folders } = store;
  const mainRoot = root;
  const [views, setViews] = useViewMemory(root);
  const [sidebarCollapsed, setCollapsed] = useState(readSidebarCollapsed);
  const [sidebarWidth, setSidebarWidth] = useState(readSidebarWidth);
  const [addFolderOpen, setAddFolderOpen] = useState(false);

  useWorkspaceSync(mainRoot);
  useIdentityCheck(mainRoot);
  useWorkspaceWatch(useMemo(() => folders.map((f) => f.root), [folders]));
  useDesktopMount(isDesktop);
  useEffect(() => clearToasts, []);

  const tabs = useTabsState();
  const focused = paneModel.focusedRef(tabs.panes);
  const printable = usePrintable(focused);
  useWorkspaceShortcuts({ isDesktop, focusedPaneIsTerminal: focused != null && isTerminalPath(focused.relPath) });
  useWorkspaceActions({
    hasFocusedDocument: focused != null,
    closeFocusedTab: () => focused && closeDocument(focused),
    splitFocused: splitFocusedPane,
    printable,
  });

  const setSidebarCollapsed = useCallback((collapsed: boolean) => {
    saveSidebarCollapsed(collapsed);
    setCollapsed(collapsed);
  }, []);
  const pickAndAddFolder = store.pickAndAddFolder;
  const actions = useMemo<WorkspaceFrameActions>(
    () => ({
      addFolder: () => (isDesktop ? void pickAndAddFolder().catch(() => {}) : setAddFolderOpen(true)),
      setSidebarCollapsed,
    }),
    [isDesktop, pickAndAddFolder, setSidebarCollapsed],
  );

  const viewOpen = views.agents || views.graph || views.panel != null;
  const mac = isDesktop && typeof navigator !== "undefined" && /Mac/.test(navigator.userAgent);
  const paneFolders = useMemo(() => folders.map((f) => ({ root: f.root, name: f.name })), [folders]);

  return (
    <WorkspaceFrameContext.Provider value={actions}>
      <div className="orv-workspace">
        <header className={mac ? "orv-topbar orv-topbar--mac" : "orv-topbar"} data-orvane-drag-region="deep">
          <WorkspaceTabs store={store} />
        </header>
        <div className="orv-body">
          <ActivityBar
            viewOpen={viewOpen}
            onShowFiles={() => setViews((v) => ({ ...v, agents: false, graph: false, panel: null }))}
            sidebarCollapsed={sidebarCollapsed}
            onExpandSidebar={() => setSidebarCollapsed(false)}
          />
          {!sidebarCollapsed && (
            <>
              <Sidebar
                mainRoot={mainRoot}
                workspaceName={folders[0]?.name ?? root}
                folders={paneFolders}
                isDesktop={isDesktop}
                canAddFolder={isDesktop || bridge.config != null}
                active={focused ?? tabs.docs.active}
                onRemoveFolder={store.removeFolder}
                width={sidebarWidth}
              />
              <ResizeHandle side="left" onResize={(x) => setSidebarWidth(saveSidebarWidth(x - (document.querySelector(".orv-sidebar")?.getBoundingClientRect().left ?? 0)))} />
            </>
          )}
          <PaneArea root={root} folders={paneFolders} isDesktop={isDesktop} />
        </div>
        <StatusBar root={root} isDesktop={isDesktop} />
        <Toasts agentHubOpen={views.agents} focusOpen={false} />
        <WorkspaceInfoDialog mainRoot={mainRoot} folders={folders} onSetMainFolder={store.setMainFolder} />
        {addFolderOpen && bridge.config && (
          <AddFolderDialog
            granted={bridge.roots}
            folders={folders}
            onAdd={(path, name) => store.addFolder(path, name)}
            onClose={() => setAddFolderOpen(false)}
          />
        )}
      </div>
    </WorkspaceFrameContext.Provider>
  );
}
