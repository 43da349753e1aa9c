// SPDX-License-Identifier: MIT
// The cover sheet shows what the user typed: To, Company, Subject and the
// comments reach sendfax in ISO-8859-1, the encoding the cover sheet prints
// in, whatever the locale's encoding; a character ISO-8859-1 has not is
// refused when the form is accepted, with the form shown again at that
// field and every value kept. The phone number and the file name go as
// typed. End to end with the real sendfax and the tests' own fax queue
// (rig/faxqueue.h); the queued cover page is read back with Ghostscript.
#include "test_app_form.h"

#include <regex>

#include "rig/faxqueue.h"
#include "support/locale.h"

using namespace app_test;

namespace {

// "" when the cover sheet can be submitted and read back; otherwise why not.
std::string missing_tools()
{
    return faxqueue::missing({{"/usr/bin/sendfax", "hylafax-client"},
                              {"/usr/bin/tr", "hylafax-client"},
                              {"/usr/bin/gs", "ghostscript"}});
}

#define REQUIRE_QUEUE(q) FAXQUEUE_REQUIRE_WITH(q, missing_tools())

rig::Options vorn(const WorkDir &w, const faxqueue::Queue &q, const std::map<std::string, std::string> &locale)
{
    rig::Options o;
    o.argv = {"vorn"};
    o.term = "xterm";
    o.cwd = w.path.string();
    o.env = q.client_env();
    for (const auto &kv : locale)
        o.env[kv.first] = kv.second;
    return o;
}

std::string job_id(const rig::Pty &p)
{
    std::smatch m;
    static const std::regex id("request id is ([0-9]+)");
    std::string s = p.screen();
    return std::regex_search(s, m, id) ? std::string(m[1]) : "";
}

// The text of a cover page as Ghostscript reads it off the page (UTF-8).
std::string rendered(const std::string &cover)
{
    rig::Options o;
    o.argv = {"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
              "-sOutputFile=-", cover};
    rig::Result r = rig::run_plain(o, {}, 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string unique_name(const std::string &what)
{
    return "cover-" + std::to_string(getpid()) + "-" + what + ".txt";
}

const std::string doc_text = "page one\n";

TEST(CoverSheet, Utf8TextsArePrintedAsTyped)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    WorkDir w;
    // The file name goes as typed: it names a file in the file system's
    // encoding, so it must not be converted.
    const std::string name = unique_name("Bericht-für-Köln");
    write_file(w / name, doc_text);
    Form f{"5551234", name, "Zoë Þór", "Müller GmbH", "Grüße aus Köln", "", false,
           {"Straße 5", "", "", ""}};
    rig::Pty p(vorn(w, q, {{"LC_ALL", "C.UTF-8"}}));
    ASSERT_TRUE(form_shown(p)) << p.screen();
    p.type(keys(f));
    ASSERT_EQ(p.wait_exit(60000), 0) << p.screen();
    std::optional<faxqueue::Job> j = faxqueue::newest_job(q);
    ASSERT_TRUE(j) << "no job in " << q.spool << "/sendq\n" << p.screen();
    EXPECT_EQ(std::to_string(j->id), job_id(p));
    EXPECT_EQ(j->get("number"), "5551234");
    EXPECT_EQ(j->get("jobtag"), name);
    EXPECT_EQ(j->get("receiver"), "Zo\xeb \xde\xf3r");
    EXPECT_EQ(j->get("company"), "M\xfcller GmbH");
    EXPECT_EQ(j->get("regarding"), "Gr\xfc\xdf" "e aus K\xf6ln");
    ASSERT_EQ(j->documents.size(), 2u) << "a cover page and the document";
    ASSERT_NE(j->documents[0].path.find(".cover"), std::string::npos) << j->documents[0].path;
    std::string text = rendered(j->documents[0].path);
    for (const char *typed : {"Zoë Þór", "Müller GmbH", "Grüße aus Köln", "Straße 5"})
        EXPECT_NE(text.find(typed), std::string::npos) << typed << " not on the cover page:\n" << text;
}

TEST(CoverSheet, Latin1TextsArePrintedAsTyped)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    NEED_LATIN1(locale);
    WorkDir w;
    const std::string name = unique_name("latin1");
    write_file(w / name, doc_text);
    Form f{"5551234", name, "Zo\xeb", "M\xfcller GmbH", "", "", false, {"Stra\xdf" "e 5", "", "", ""}};
    rig::Pty p(vorn(w, q, locale));
    ASSERT_TRUE(form_shown(p)) << p.screen();
    p.type(keys(f));
    ASSERT_EQ(p.wait_exit(60000), 0) << p.screen();
    std::optional<faxqueue::Job> j = faxqueue::newest_job(q);
    ASSERT_TRUE(j) << "no job in " << q.spool << "/sendq";
    EXPECT_EQ(j->get("receiver"), "Zo\xeb");
    EXPECT_EQ(j->get("company"), "M\xfcller GmbH");
    ASSERT_EQ(j->documents.size(), 2u);
    std::string text = rendered(j->documents[0].path);
    for (const char *typed : {"Zoë", "Müller GmbH", "Straße 5"})
        EXPECT_NE(text.find(typed), std::string::npos) << typed << " not on the cover page:\n" << text;
}

// A character ISO-8859-1 has not: refused on accept, the form shown again
// with the cursor in that field and every value kept; corrected, it goes.
struct Unprintable {
    const char *name;
    Form form;
    const char *message;
    int row;                  // the field's screen row, 0-based
    std::string fix;          // typed there after the refusal, then CR
    std::string to, company, subject;   // what the job then holds
};

// One queue for every case (each test program starts its own): the cases
// run one after another.
TEST(CoverSheet, UnprintableCharacterBringsTheFormBackAtItsField)
{
    const faxqueue::Queue &q = faxqueue::shared();
    REQUIRE_QUEUE(q);
    const std::vector<Unprintable> cases = {
        {"To", Form{"5550123", "", "Price 5€", "Köln AG", "Offer"},
         "To holds '€', which the cover sheet cannot print.", 7, "Zoë", "Zo\xeb", "K\xf6ln AG", "Offer"},
        {"Subject", Form{"5550124", "", "Zoë", "Acme", "5 € each"},
         "Subject holds '€', which the cover sheet cannot print.", 11, "5 EUR each", "Zo\xeb", "Acme",
         "5 EUR each"},
        {"Comments", Form{"5550125", "", "", "", "", "", false, {"ok", "", "Œuvre", ""}},
         "Comments holds 'Œ', which the cover sheet cannot print.", 16, "Oeuvre", "", "", ""},
    };
    for (const Unprintable &u : cases) {
        SCOPED_TRACE(u.name);
        WorkDir w;
        Form f = u.form;
        f.file = unique_name(u.name);
        write_file(w / f.file, doc_text);
        const std::vector<int> before = faxqueue::job_ids(q);
        rig::Pty p(vorn(w, q, {{"LC_ALL", "C.UTF-8"}}));
        ASSERT_TRUE(form_shown(p)) << p.screen();
        p.type(keys(f));
        ASSERT_TRUE(p.wait_row(0, u.message)) << p.screen();
        ASSERT_TRUE(p.wait_idle()) << p.screen();
        EXPECT_EQ(p.cursor_row(), u.row) << p.screen();
        EXPECT_EQ(p.cursor_col(), u.row >= 14 ? 17 : 18) << p.screen();
        ASSERT_EQ(p.wait_exit(0), -1) << "the program ended:\n" << p.screen();
        EXPECT_EQ(faxqueue::job_ids(q), before);
        // Every value is still there.
        for (const std::string *v : {&f.phone, &f.file, &f.to, &f.company, &f.subject})
            EXPECT_NE(p.screen().find(*v), std::string::npos) << *v << " is gone:\n" << p.screen();
        p.type(std::string("\x15") + u.fix + "\r");
        ASSERT_EQ(p.wait_exit(60000), 0) << p.screen();
        std::optional<faxqueue::Job> j = faxqueue::newest_job(q);
        ASSERT_TRUE(j) << "no job in " << q.spool << "/sendq";
        EXPECT_EQ(j->get("number"), f.phone);
        EXPECT_EQ(j->get("jobtag"), f.file);
        EXPECT_EQ(j->get("receiver"), u.to);
        EXPECT_EQ(j->get("company"), u.company);
        EXPECT_EQ(j->get("regarding"), u.subject);
    }
}

}  // namespace
