"use client";

import { useEffect } from "react";

import { signalReady } from "@/lib/ready";

/** Marks the page ready once it has mounted. */
export function ReadySignal() {
  useEffect(() => {
    signalReady();
  }, []);
  return null;
}
