"use client";

import { useSearchParams } from "next/navigation";
import { Suspense } from "react";

import { PhoneUploadPage } from "@/components/documents/phone-upload-page";

function WithSession() {
  return <PhoneUploadPage sessionId={useSearchParams().get("sessionId")} />;
}

export default function MobileUploadPage() {
  return (
    <Suspense>
      <WithSession />
    </Suspense>
  );
}
