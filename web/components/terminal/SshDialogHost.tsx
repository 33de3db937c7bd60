"use client";

import { useSyncExternalStore } from "react";

import { openSshTerminal, profileInfo, sshDialog } from "@/lib/terminal";

import { SshConnectModal } from "./SshConnectModal";

/** The SSH connections dialog, wherever it was opened from; a connection opens its terminal tab. */
export function SshDialogHost() {
  const open = useSyncExternalStore(sshDialog.subscribe, sshDialog.isOpen, () => false);
  return (
    <SshConnectModal
      open={open}
      onClose={sshDialog.close}
      onConnect={(p) => {
        sshDialog.close();
        openSshTerminal(profileInfo(p));
      }}
    />
  );
}
