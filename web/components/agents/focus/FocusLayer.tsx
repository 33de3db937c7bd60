"use client";
// The focus agenda in the window: the toast and the plan dialog (a body panel that draws only
// while one of them is open) and the schedule of its runs (a frame service).
import { useEffect } from "react";

import { startFocusSchedule } from "@/lib/agents";
import { translator, currentLang } from "@/lib/i18n";

import { FocusToast } from "./FocusToast";
import { PlanDialog } from "./PlanDialog";

export function FocusLayer() {
  return (
    <>
      <FocusToast />
      <PlanDialog />
    </>
  );
}

export function FocusSchedule() {
  useEffect(() => startFocusSchedule((shown) => translator(currentLang())("focus.notify.title", { shown })), []);
  return null;
}
