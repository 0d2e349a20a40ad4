import { Lock, Shield, User } from "lucide-react";
import { useState, type FormEvent } from "react";
import { toast } from "sonner";

import { Field, LoginCard, PinInput } from "@/components/login/login-card";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import * as ServerApi from "@/lib/server-api";
import { formatError } from "@/lib/server-api";

// Creates the first administrator on a server that has none.
export function AdminSetupCard({
  busy,
  setBusy,
  onCreated,
}: {
  busy: boolean;
  setBusy: (busy: boolean) => void;
  onCreated: () => void;
}) {
  const [adminName, setAdminName] = useState("");
  const [adminPin, setAdminPin] = useState("");
  const [confirmPin, setConfirmPin] = useState("");

  const createAdmin = async (e: FormEvent) => {
    e.preventDefault();
    if (!adminName.trim()) {
      toast.error("Please enter your name");
      return;
    }
    if (adminPin.length !== 4) {
      toast.error("PIN must be exactly 4 digits");
      return;
    }
    if (adminPin !== confirmPin) {
      toast.error("PINs do not match");
      return;
    }
    setBusy(true);
    try {
      const user = await ServerApi.setupAdmin({ name: adminName, pin: adminPin });
      toast.success(`Admin account created for ${user?.name}!`);
      onCreated();
    } catch (err) {
      toast.error(formatError(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <LoginCard icon={<Shield />} title="Create Admin Account" description="No admin users found. Create the first admin account.">
      <form onSubmit={createAdmin} className="flex flex-col gap-4">
        <Field id="adminName" label="Your Name" icon={<User />}>
          <Input
            id="adminName"
            required
            placeholder="Enter your name"
            value={adminName}
            onChange={(e) => setAdminName(e.target.value)}
            className="pl-9"
          />
        </Field>
        <Field id="adminPin" label="4-Digit PIN" icon={<Lock />}>
          <PinInput id="adminPin" placeholder="Enter 4-digit PIN" value={adminPin} onChange={setAdminPin} className="pl-9" />
        </Field>
        <Field id="confirmPin" label="Confirm PIN" icon={<Lock />}>
          <PinInput id="confirmPin" placeholder="Confirm 4-digit PIN" value={confirmPin} onChange={setConfirmPin} className="pl-9" />
        </Field>
        <Button type="submit" className="w-full" disabled={busy}>
          {busy ? "Creating..." : "Create Admin Account"}
        </Button>
      </form>
    </LoginCard>
  );
}
