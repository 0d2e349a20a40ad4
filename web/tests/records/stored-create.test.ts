import { describe, expect, it } from "vitest";

import { matchText } from "@/components/record-row/create-texts";
import { UNDO_NOTE, UNSEEN_WRITES, notSeenYetNote, notSeenYetTitle } from "@/lib/writes/not-seen-yet";
import { MAY_DOUBLE } from "@/lib/server-api";
import { authorOf, authorship, findStoredCreate, findStoredCreates, nameSharedFor, nameSharedIn } from "@/lib/records/row";

// A payment create as the row sends it, and the list read again after its answer was lost.
const request = {
  slNo: "241",
  paymentType: "TT",
  pvNo: "",
  chequeNo: "",
  ref: "",
  favoredTo: "City Power",
  description: "Power May",
  amount: 980.5,
  status: "PENDING",
  year: 2025,
  documents: [{ path: "a.pdf", type: "INVOICE" }],
  pdcEntry: "",
  pvDate: "2025-05-04T00:00:00.000Z",
  narration: "TT to City Power",
};
const stored = { ...request, id: 91, amount: "980.50", pvNo: null, chequeNo: null, ref: null, pvDate: "2025-05-04T00:00:00Z", createdAt: "x" };

describe("a lost create found in the list read again", () => {
  it.each([
    ["the stored record, written back in the server's own forms", [stored], 91],
    ["nothing when the list does not hold it", [{ ...stored, slNo: "240" }], undefined],
    ["nothing when a value differs", [{ ...stored, amount: 98.05 }], undefined],
    ["nothing when a document differs", [{ ...stored, documents: [] }], undefined],
    ["nothing when a day differs", [{ ...stored, pvDate: "2025-05-05T00:00:00.000Z" }], undefined],
    ["the stored record whose day is written without a zone", [{ ...stored, pvDate: "2025-05-04T00:00:00" }], 91],
    ["the stored record whose day is written with an offset", [{ ...stored, pvDate: "2025-05-04T00:00:00+04:00" }], 91],
    ["the stored record whose day is written as a plain day", [{ ...stored, pvDate: "2025-05-04" }], 91],
    ["the record that matches, not another of the same serial number", [{ ...stored, id: 90, description: "Power April" }, stored], 91],
  ])("answers %s", (_name, list, id) => {
    expect(findStoredCreate(request, list)?.id).toBe(id);
  });

  it("passes over a record that was listed before the create went out", () => {
    expect(findStoredCreate(request, [stored], new Set(["91"]))).toBeUndefined();
  });

  it("finds a record the client named by its own id alone", () => {
    const deposit = { id: "4d1c", slNo: "12", amount: 300, year: 2025 };
    expect(findStoredCreate(deposit, [{ id: "4d1c", slNo: "13", amount: 300 }])?.slNo).toBe("13");
    expect(findStoredCreate(deposit, [{ id: "other", slNo: "12", amount: 300 }])).toBeUndefined();
  });
});

describe("whose is a stored record like the create", () => {
  // The signed-in user: id 1, named "Admin", and no other user has that name; "shared": another
  // user (id 7) has it too; "unread": the users could not be read.
  const me = { id: 1, name: "Admin", nameShared: false };
  const shared = { ...me, nameShared: true };
  const unread = { ...me, nameShared: null };
  it.each([
    ["the audit trail's CREATE was made by this user's id", {}, [{ action: "UPDATE", changedBy: "Clerk", userId: 2 }, { action: "CREATE", changedBy: "Admin", userId: 1 }], me, "mine"],
    ["another user of the same name made it, by id", { createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Admin", userId: 7 }], shared, "other"],
    ["the trail names this user only, and no other user has the name", { createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Admin" }], me, "mine"],
    ["the trail names another user only", { createdBy: "Clerk" }, [{ action: "CREATE", changedBy: "Clerk" }], me, "other"],
    ["the trail names this user only, and another user has the name", { createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Admin" }], shared, "unknown"],
    ["the trail names this user only, and the users could not be read", {}, [{ action: "CREATE", changedBy: "Admin" }], unread, "unknown"],
    ["the trail could not be read: the record's own name tells as the trail's would", { createdBy: "Admin" }, null, me, "mine"],
    ["the server writes the author's id into createdBy", { createdBy: 1 }, null, shared, "mine"],
    ["made before the desk's clock says the create went out: times decide nothing", { createdBy: "Admin", createdAt: "1999-01-01T00:00:00.000Z" }, [{ action: "CREATE", changedBy: "Admin", userId: 1, createdAt: "1999-01-01T00:00:00.000Z" }], me, "mine"],
    ["no trail and no author", {}, [], me, "unknown"],
    ["an id, but no signed-in user's id: the name tells", {}, [{ action: "CREATE", changedBy: "Clerk", userId: 2 }], { ...me, id: null }, "other"],
    ["no signed-in user at all", {}, [{ action: "CREATE", changedBy: "Admin" }], { id: null, name: null, nameShared: null }, "unknown"],
  ])("%s", (_name, record, entries, who, whose) => {
    expect(authorship(authorOf({ ...stored, ...record } as never, entries as never), who)).toBe(whose);
  });

  // Only an administrator may read the users list: a clerk's, unreadable, is no sign of another
  // user of their name, so a record their name stored is theirs.
  it.each([
    ["an administrator whose list shows the name once", "ADMIN", async () => [{ name: "Admin" }, { name: "Clerk" }], false, true],
    ["an administrator whose list shows the name twice", "ADMIN", async () => [{ name: "Admin" }, { name: "Admin" }], true, true],
    ["an administrator whose list could not be read", "ADMIN", () => Promise.reject(new Error("Connection closed")), null, true],
    ["a clerk, who may not read the list", "USER", () => Promise.reject(new Error("Admin access required")), false, false],
  ])("whether another user has the name: %s", async (_name, role, users, shared, read) => {
    let asked = false;
    const readUsers = () => ((asked = true), users());
    expect(await nameSharedFor(role, "Admin", readUsers)).toBe(shared);
    expect(asked).toBe(read);
  });

  it("counts a name as shared only when two users hold it", () => {
    expect(nameSharedIn([{ name: "Admin" }, { name: "Clerk" }], "Admin")).toBe(false);
    expect(nameSharedIn([{ name: "Admin" }, { name: "Admin " }], "Admin")).toBe(true);
  });

  it("names the author for the user, from the trail before the record", () => {
    expect(authorOf({ ...stored, createdBy: "Admin" }, [{ action: "CREATE", changedBy: "Clerk", userId: 2, createdAt: "2025-05-04T10:00:02.000Z" }])).toEqual({
      userId: "2",
      by: "Clerk",
      at: "2025-05-04T10:00:02.000Z",
    });
  });

  it("lists every record like a server-named create, and a client-named create's own record apart from those like it", () => {
    const twin = { ...stored, id: 92 };
    expect(findStoredCreates(request, [stored, twin]).alike.map((r) => r.id)).toEqual([91, 92]);
    const deposit = { id: "mine", slNo: "12", amount: 300, year: 2025 };
    const other = { id: "other", slNo: "12", amount: 300, year: 2025 };
    expect(findStoredCreates(deposit, [other])).toEqual({ alike: [other] });
    expect(findStoredCreates(deposit, [other, { ...other, id: "mine" }])).toEqual({ own: { ...other, id: "mine" }, alike: [] });
  });
});

describe("the stored record shown to the user", () => {
  const record = { slNo: "12", paymentType: "TT", favoredTo: "City Power", amount: 640 };
  it.each([
    ["another user's: named, and the user's own not yet listed", { userId: "2", by: "Clerk", at: null }, "other", `SL 12 · TT · City Power · AED 640.00, stored by Clerk. Yours is not in the list yet. ${MAY_DOUBLE}`],
    [
      "under a name another user shares: it cannot be told whose",
      { userId: null, by: "Admin", at: null },
      "unknown",
      `SL 12 · TT · City Power · AED 640.00, stored by Admin. It cannot be told whether that is you or another user of the same name. If it is not you, yours is not in the list yet. ${MAY_DOUBLE}`,
    ],
    [
      "without an author: it cannot be told who stored it",
      { userId: null, by: null, at: null },
      "unknown",
      `SL 12 · TT · City Power · AED 640.00. Who stored it cannot be told, so it may be yours. If it is not, yours is not in the list yet. ${MAY_DOUBLE}`,
    ],
  ] as const)("%s", (_name, author, whose, want) => {
    const text = matchText(record, author, whose).replace(/\s/g, " ");
    expect(text).toBe(want);
    expect(text).not.toMatch(/not stored/i);
  });
});

describe("a write not seen when read after its answer was lost", () => {
  // Nothing bounds how long the server works: a read that does not show it proves nothing.
  it.each(UNSEEN_WRITES)("%s: said to be not there yet, never not done", (what) => {
    const title = notSeenYetTitle(what);
    expect(title).toMatch(/ yet$/);
    expect(title).not.toMatch(/not (stored|undone|redone|added|deleted)(?! yet)/i);
    const note = notSeenYetNote(what, "SL 12");
    expect(note.startsWith("SL 12. ")).toBe(true);
    // Sending it again may do it twice; a delete done twice deletes nothing more; an undo or redo
    // sent again would act on the change before it.
    if (what === "undo" || what === "redo") expect(note).toContain(UNDO_NOTE);
    else if (what !== "delete") expect(note).toContain(MAY_DOUBLE);
  });
});
