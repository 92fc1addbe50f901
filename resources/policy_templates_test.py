#!/usr/bin/env python3
"""The Group Policy templates (resources/policy): Corvane.admx and its
English and Chinese Corvane.adml are well-formed, every string and
presentation the template names is in each language file and nothing else,
and the template sets exactly the values the Windows host reads, under the
key it reads them from, with the types it reads.

    policy_templates_test.py --source SOURCE_DIR
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

from support import suite
from support.suite import Case

NS = "{http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions}"
LANGUAGES = ("en-US", "zh-CN")


def references(root, kind):
    """The ids a template names as $(kind.id)."""
    found = set()
    for element in root.iter():
        for value in element.attrib.values():
            found.update(re.findall(r"\$\(%s\.([^)]+)\)" % kind, value))
    return found


class PolicyTemplatesTest(Case):
    @classmethod
    def setUpClass(cls):
        folder = os.path.join(cls.options.source, "resources", "policy")
        cls.admx = ElementTree.parse(os.path.join(folder, "Corvane.admx")).getroot()
        cls.adml = {language: ElementTree.parse(os.path.join(folder, language, "Corvane.adml"))
                    .getroot() for language in LANGUAGES}
        with open(os.path.join(cls.options.source, "shell", "webview2", "admin_settings.cpp"),
                  encoding="utf-8") as f:
            cls.host = f.read()

    def template_values(self):
        """(key, value name, kind) of every value the template writes."""
        values = set()
        for policy in self.admx.iter(NS + "policy"):
            key = policy.get("key")
            self.assertIn(policy.get("class"), ("Both", "Machine", "User"))
            if policy.get("valueName"):
                decimals = {d.get("value") for d in policy.iter(NS + "decimal")}
                self.assertEqual(decimals, {"0", "1"}, policy.get("name"))
                values.add((key, policy.get("valueName"), "number"))
            for text in policy.iter(NS + "text"):
                values.add((text.get("key", key), text.get("valueName"), "text"))
        return values

    def host_values(self):
        """(key, value name, kind) of every policy value the host reads."""
        key = re.search(r'policyKey = L"([^"]+)"', self.host).group(1).replace("\\\\", "\\")
        reads = re.findall(r'registry(Text|Number)\(root, policyKey, 0, L"([^"]+)"\)', self.host)
        return {(key, name, kind.lower()) for kind, name in reads}

    def test_the_template_sets_exactly_what_the_program_reads(self):
        self.assertEqual(self.template_values(), self.host_values())
        self.assertEqual(self.template_values(), {
            ("Software\\Policies\\Corvane", "Server", "text"),
            ("Software\\Policies\\Corvane", "LockServer", "number"),
        })
        # Both under Computer and User Configuration, as the host reads both.
        self.assertEqual({p.get("class") for p in self.admx.iter(NS + "policy")}, {"Both"})

    def test_each_language_has_every_text_the_template_names_and_no_other(self):
        strings = references(self.admx, "string")
        presentations = references(self.admx, "presentation")
        text_ids = {text.get("id") for text in self.admx.iter(NS + "text")}
        for language, adml in self.adml.items():
            with self.subTest(language):
                self.assertEqual({s.get("id") for s in adml.iter(NS + "string")}, strings)
                self.assertTrue(all((s.text or "").strip() for s in adml.iter(NS + "string")))
                self.assertEqual({p.get("id") for p in adml.iter(NS + "presentation")},
                                 presentations)
                self.assertEqual({box.get("refId") for box in adml.iter(NS + "textBox")},
                                 text_ids)
        chinese = self.adml["zh-CN"].find(f".//{NS}string[@id='Server']").text
        self.assertEqual(chinese, "服务器地址")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="source folder")
    return suite.main(parser, "resources_policy_templates")


if __name__ == "__main__":
    sys.exit(main())
