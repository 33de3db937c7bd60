"use client";

import { useSyncExternalStore } from "react";

import { openSshTerminal, profileInfo, sshDialog, sshQuickMenu } from "@/lib/terminal";

import { SshConnectModal } from "./SshConnectModal";
import { SshQuickMenu } from "./SshQuickMenu";
import { useSshProfiles } from "./useSshProfiles";

/**
 * The SSH connections dialog and the rail's quick-connect menu, wherever they were opened from;
 * a connection opens its terminal tab.
 */
export function SshDialogHost() {
  const open = useSyncExternalStore(sshDialog.subscribe, sshDialog.isOpen, () => false);
  const quick = useSyncExternalStore(sshQuickMenu.subscribe, sshQuickMenu.get, () => null);
  const profiles = useSshProfiles();
  return (
    <>
      <SshConnectModal
        open={open}
        onClose={sshDialog.close}
        onConnect={(p) => {
          sshDialog.close();
          openSshTerminal(profileInfo(p));
        }}
      />
      {quick && (
        <SshQuickMenu
          profiles={profiles}
          anchor={quick.anchor}
          onClose={sshQuickMenu.close}
          onManage={() => {
            sshQuickMenu.close();
            sshDialog.open();
          }}
          onConnect={(p) => {
            // at once: no unlock and no missing-password notice (ssh asks in the terminal then)
            sshQuickMenu.close();
            openSshTerminal(profileInfo(p));
          }}
        />
      )}
    </>
  );
}
