"use client";

import { useEffect, useMemo, useRef, useState } from "react";

import { readGoals, useGoals, useTeam } from "@/lib/agents";
import { normalizeRoot } from "@/lib/paths";
import {
  type CliAgents,
  NO_CLI_AGENTS,
  applyAiAutoDefault,
  chooseCliProvider,
  detectCliAgents,
  dismiss,
  isAiConfigured,
  onboardingAi,
  onboardingChecks,
  onboardingProgress,
  opensOnArrival,
  readOnboarding,
  setOnboardingButtonShown,
  setOnboardingPanelOpen,
  showsOnboardingButton,
  useOnboardingAi,
  useOnboardingPanelOpen,
  useOnboardingRecord,
} from "@/lib/onboarding";
import { type BodyPanelProps, openWorkspaceInfo, useWorkspaceInfo, useWorkspaceStore } from "@/lib/workspace";

import { OnboardingPanel } from "./OnboardingPanel";

/** The agent CLIs installed on this machine, asked once the frame runs on the desktop. */
function useCliAgents(isDesktop: boolean): CliAgents {
  const [found, setFound] = useState<CliAgents>(NO_CLI_AGENTS);
  useEffect(() => {
    if (!isDesktop) return;
    let live = true;
    void detectCliAgents().then((r) => live && setFound(r));
    return () => {
      live = false;
    };
  }, [isDesktop]);
  return found;
}

/**
 * Getting started in the window's body: opens by itself when a workspace arrives that has
 * neither AI nor a goal, closes (and stays dismissed) once every step is done, and keeps the
 * activity bar's button while onboarding is not complete.
 */
export function OnboardingHost({ root, isDesktop }: BodyPanelProps) {
  const { folders, pickAndAddFolder } = useWorkspaceStore();
  const { info } = useWorkspaceInfo(root);
  const { team } = useTeam(root);
  const { goals, addGoal } = useGoals(root);
  const ai = useOnboardingAi(root);
  const record = useOnboardingRecord(root);
  const detected = useCliAgents(isDesktop);
  const open = useOnboardingPanelOpen();

  const progress = useMemo(
    () =>
      onboardingProgress(
        onboardingChecks({
          joinedFolders: Math.max(0, folders.length - 1),
          info,
          team,
          // the graph's ontology is not there yet: the structure check does not apply anywhere
          objectTypes: null,
          aiConfigured: ai.configured,
          goals: goals.length,
        }),
      ),
    [folders.length, info, team, ai.configured, goals.length],
  );

  // A workspace that arrives (another normalised root) opens the panel when it has neither AI nor a goal.
  const arrived = useRef<string | null>(null);
  useEffect(() => {
    const key = normalizeRoot(root);
    if (arrived.current === key) return;
    arrived.current = key;
    const aiConfigured = isAiConfigured(onboardingAi()?.selectedProfile(root) ?? null);
    setOnboardingPanelOpen(opensOnArrival({ record: readOnboarding(root), aiConfigured, hasGoal: readGoals(root).length > 0 }));
  }, [root]);
  // With no workspace there is no panel and no button.
  useEffect(
    () => () => {
      arrived.current = null;
      setOnboardingPanelOpen(false);
      setOnboardingButtonShown(false);
    },
    [],
  );

  const finished = progress.finished;
  useEffect(() => {
    if (open && finished) {
      setOnboardingPanelOpen(false);
      dismiss(root);
    }
  }, [open, finished, root]);

  const hasGoal = goals.length > 0;
  useEffect(() => {
    setOnboardingButtonShown(showsOnboardingButton({ open, record, aiConfigured: ai.configured, hasGoal }));
  }, [open, record, ai.configured, hasGoal]);

  const port = ai.ai;
  useEffect(() => {
    if (port) applyAiAutoDefault(root, isDesktop, detected, port);
  }, [port, root, isDesktop, detected]);

  if (!open) return null;
  const close = () => {
    setOnboardingPanelOpen(false);
    dismiss(root);
  };
  const openSettings = port?.openSettings;
  return (
    <OnboardingPanel
      workspaceName={folders[0]?.name ?? root}
      isDesktop={isDesktop}
      progress={progress}
      folderCount={folders.length}
      joinedCount={Math.max(0, folders.length - 1)}
      canAddFolder={isDesktop}
      graphSupported={false}
      schemaRun={{ running: false, done: 0, total: 0 }}
      ontologyReady={ai.ontologyReady}
      aiConfigured={ai.configured}
      providerLabel={ai.profile?.label ?? ""}
      providerIsCli={ai.isCli}
      detected={detected}
      aiAutoDefaulted={record.aiAutoDefaulted}
      onAddFolder={() => void pickAndAddFolder().catch(() => {})}
      onOpenInfo={openWorkspaceInfo}
      onUseCli={port ? (provider) => chooseCliProvider(root, provider, port) : undefined}
      onOpenAiSettings={
        openSettings
          ? () => {
              setOnboardingPanelOpen(false);
              openSettings();
            }
          : undefined
      }
      onAddGoal={(title) => void addGoal(title)}
      onClose={close}
    />
  );
}
